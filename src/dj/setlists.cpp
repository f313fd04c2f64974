/*
 * Edits never touch the published list in place: a method finds a setlist by id, changes a copy
 * and hands it to save or commit, which write the file and publish a whole new list. The pointer
 * find returns looks into the current list, so it is stale after a publish and has to be looked up
 * again. Bulk adds take another path: the main thread resolves the roots, the writer thread builds
 * the items, the main thread merges them, and the writer thread writes the file. Writes on the
 * main thread drain that queue first, so the newest content lands last.
 */
#include "dj/setlists.h"

#include "core/bookmark.h"
#include "core/localized_text.h"
#include "dj/setlist_codec.h"
#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <algorithm>

namespace {

QString playlistsFolder() { return musicLibraryRoot() + QStringLiteral("/playlists"); }

// Passes when no application object exists, so the store also works without an event loop.
void assertMainThread() {
  Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// Something is there, a dangling link included: a name it holds is taken.
bool taken(const QString& path) {
  // exists() follows links and is false for a dangling one, so isSymLink() has to be asked as
  // well.
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

TLVSetItem newItem(const QString& ref, const QString& file, const QString& bookmark = {}) {
  TLVSetItem item;
  item.ref = ref;
  // Only the last suffix is cut: "Intro.live.flac" gives the title "Intro.live".
  item.title = QFileInfo(file).completeBaseName();
  item.bm = bookmark;
  return item;
}

bool holdsRef(const TLVSetlist& setlist, const QString& ref) {
  // Refs compare as exact text, so one file held once by a root's ref and once by its absolute
  // path counts as two items.
  return std::any_of(setlist.items.cbegin(), setlist.items.cend(),
                     [&](const TLVSetItem& item) { return item.ref == ref; });
}

}  // namespace

TALVENSetlists::TALVENSetlists(QObject* parent) : TALVENSetlistStore(parent) {}

TALVENSetlists& TALVENSetlists::shared() {
  static TALVENSetlists* store = [] {
    auto* made = new TALVENSetlists();  // lives for the rest of the run
    // Nobody can be connected yet, so the signals of this first scan reach no one; callers read
    // the state through the getters.
    made->scan();
    return made;
  }();
  return *store;
}

void TALVENSetlists::setActiveID(const QString& id) {
  assertMainThread();
  // An unchanged id emits nothing. The id is not checked against the list, and deleteSetlist
  // passes an empty one when no setlist is left.
  if (id == activeID_) return;
  activeID_ = id;
  Q_EMIT activeIDChanged();
}

const TLVSetlist* TALVENSetlists::find(const QString& id) const {
  assertMainThread();
  // With two setlists of one id the first wins, the same one save replaces.
  const auto found =
      std::find_if(setlists_.cbegin(), setlists_.cend(), [&](const TLVSetlist& setlist) { return setlist.id == id; });
  return found == setlists_.cend() ? nullptr : &*found;
}

void TALVENSetlists::publish(const QList<TLVSetlist>& next) {
  // Sent while the old list is still in place, so a listener can compare it with the coming one.
  // The assignment that follows makes pointers from find stale.
  Q_EMIT setlistsChanging(next);
  setlists_ = next;
  Q_EMIT setlistsChanged();
}

void TALVENSetlists::fail(const char* key) {
  lastError_ = talvenLocalized(QString::fromLatin1(key));
  Q_EMIT lastErrorChanged();
}

void TALVENSetlists::scan() {
  assertMainThread();
  ensureMusicLibraryFolders();
  const QString folder = playlistsFolder();
  // The listing takes in folders and special entries too; one that does not open is skipped below.
  // Sorting is left to the next step.
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::NoSort);
  // Code-point order: UTF-8 bytes compare as code points do, UTF-16 units do not.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
  QList<TLVSetlist> read;
  for (const QString& name : names) {
    // The suffix counts in either case and only after the last dot: "Set.JSON" is read,
    // "set.json.bak" is not.
    if (QFileInfo(name).suffix().toLower() != QLatin1String("json")) continue;
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    if (std::optional<TLVSetlist> setlist = setlistFromJSONData(file.readAll(), path)) read << *setlist;
  }
  if (std::none_of(read.cbegin(), read.cend(), [](const TLVSetlist& s) { return s.id == QLatin1String("library"); })) {
    TLVSetlist library{QStringLiteral("library"), QStringLiteral("Library"), defaultSetlistRoots(), {}, {}, {}};
    write(library);  // it joins the list, without a file, also when that fails
    read.prepend(library);
  }
  publish(read);
  // This has to follow publish, because find searches the published list and not the one just
  // read.
  if (!find(activeID_)) setActiveID(setlists_.isEmpty() ? QString() : setlists_.first().id);
}

// For a setlist named "Warmup" the candidates are "Warmup.json", "Warmup 2.json" and so on up to
// "Warmup 199.json". The name is only looked up, not reserved on disk.
std::optional<QString> TALVENSetlists::newFileURL(const TLVSetlist& setlist) {
  const QString base = playlistsFolder() + QLatin1Char('/') + sanitizedFileName(setlist.name);
  for (int number = 1; number <= 199; ++number) {
    const QString candidate =
        number == 1 ? base + QStringLiteral(".json") : base + QStringLiteral(" %1.json").arg(number);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

bool TALVENSetlists::write(TLVSetlist& setlist) {
  // A write of the writer thread still to come must not land over this one.
  writer_.sync([] {});
  ensureMusicLibraryFolders();
  // A setlist that has a file keeps it even when its name differs; to move it, a caller clears the
  // file first, as renameSetlist does.
  std::optional<QString> file = setlist.file ? setlist.file : newFileURL(setlist);
  const std::optional<QByteArray> bytes = file ? setlistFileData(setlist) : std::nullopt;
  // No free name, content that cannot be encoded and a failed disk write all end here, with the
  // caller's setlist unchanged.
  if (!bytes || !writeFileAtomically(*file, *bytes)) {
    fail("setlist_save_failed");
    return false;
  }
  setlist.file = file;
  return true;
}

bool TALVENSetlists::save(const TLVSetlist& setlist) {
  assertMainThread();
  // write fills in the file it chose, and this copy carries that path into the list; without it
  // the next save would choose another name.
  TLVSetlist saved = setlist;
  if (!write(saved)) return false;
  QList<TLVSetlist> next = setlists_;
  // The non-const begin() detaches next from setlists_, so pointers into the published list stay
  // good until publish.
  const auto same =
      std::find_if(next.begin(), next.end(), [&](const TLVSetlist& other) { return other.id == saved.id; });
  if (same == next.end())
    next << saved;
  else
    *same = saved;
  publish(next);
  return true;
}

// False means "not on disk", not "not applied": the edit is visible either way, and the next
// successful save of the setlist writes it too.
bool TALVENSetlists::commit(const TLVSetlist& edited) {
  if (save(edited)) return true;
  QList<TLVSetlist> next = setlists_;
  const auto same =
      std::find_if(next.begin(), next.end(), [&](const TLVSetlist& other) { return other.id == edited.id; });
  if (same != next.end()) *same = edited;
  publish(next);
  return false;
}

void TALVENSetlists::deleteSetlist(const QString& id) {
  const TLVSetlist* setlist = find(id);
  if (!setlist) return;
  if (setlist->file) QFile::remove(*setlist->file);
  releaseScopedAccess(id);
  QList<TLVSetlist> next = setlists_;
  // find points into setlists_, so the difference is the index, and the copy has the same order.
  // The published list must not have been replaced in between.
  next.removeAt(setlist - setlists_.constData());
  publish(next);
  if (setlists_.isEmpty()) {
    const TLVSetlist replacement{newSetlistID(), talvenLocalized(QStringLiteral("setlist_default")),
                                 defaultSetlistRoots(), {}, {}, {}};
    // save publishes the replacement before it becomes active, so listeners to activeID can find
    // it. The check at the end then has nothing to do.
    if (save(replacement)) setActiveID(replacement.id);
  }
  // With nothing left (the replacement could not be written) activeID becomes
  // empty and every operation finds nothing to act on until a scan or a save.
  if (activeID_ == id) setActiveID(setlists_.isEmpty() ? QString() : setlists_.first().id);
}

void TALVENSetlists::renameSetlist(const QString& id, const QString& name) {
  const TLVSetlist* setlist = find(id);
  if (!setlist) return;
  // Copied out now, because the publish inside save makes the pointer stale.
  const std::optional<QString> oldFile = setlist->file;
  TLVSetlist renamed = *setlist;
  renamed.name = name;
  // Without a file, write has to choose one from the new name. The old file still occupies its own
  // name then: renaming "A" to "A" goes from "A.json" to "A 2.json".
  renamed.file.reset();
  // A failed save keeps the old name and file in the list: a later save then
  // rewrites the old file instead of leaving two files with one id.
  if (!save(renamed)) return;
  const TLVSetlist* moved = find(id);
  // The old file goes only after the new one is written, so a copy of the setlist is on disk
  // throughout.
  if (oldFile && moved && moved->file != oldFile) QFile::remove(*oldFile);
}

void TALVENSetlists::setRoot(const QString& id, const QString& rootName, const std::optional<QString>& folder) {
  const TLVSetlist* setlist = find(id);
  if (!setlist) return;
  // Every root of the setlist resolves afresh, not only this one.
  releaseScopedAccess(id);
  TLVSetlist edited = *setlist;
  if (!folder) {
    // A root without a folder of its own stores this word in place of a path, and needs no
    // bookmark.
    edited.roots.insert(rootName, QStringLiteral("library"));
    edited.books.remove(rootName);
  } else {
    edited.roots.insert(rootName, *folder);
    if (const std::optional<QString> bookmark = makeBookmark(*folder)) edited.books.insert(rootName, *bookmark);
  }
  commit(edited);
}

std::optional<QString> TALVENSetlists::rootFolder(const TLVSetlist& setlist, const QString& rootName) {
  return setlist.rootFolder(rootName);
}

bool TALVENSetlists::isRootOnline(const TLVSetlist& setlist, const QString& rootName) {
  const std::optional<QString> folder = rootFolder(setlist, rootName);
  return folder && taken(*folder);
}

std::optional<QString> TALVENSetlists::refForFile(const QString& file, const TLVSetlist& setlist) {
  // QMap keeps the names in ascending order, the empty name first.
  for (auto root = setlist.roots.cbegin(); root != setlist.roots.cend(); ++root) {
    const std::optional<QString> folder = rootFolder(setlist, root.key());
    if (!folder) continue;
    // With root "usb" at /m, the file /m/a/x.flac becomes "usb:a/x.flac"; under the default root
    // it is "a/x.flac". Where roots overlap, the first in name order wins, not the deepest.
    if (const std::optional<QString> path = relativePathInFolder(file, *folder))
      return root.key().isEmpty() ? *path : root.key() + QLatin1Char(':') + *path;
  }
  return std::nullopt;
}

bool TALVENSetlists::addItem(const QString& file, const QString& setlistID) {
  const TLVSetlist* setlist = find(setlistID);
  if (!setlist) return false;
  const std::optional<QString> ref = refForFile(file, *setlist);
  // A single add refuses a file outside the roots, whereas addItems takes it by its absolute path.
  if (!ref) {
    fail("setlist_outside_root");
    return false;
  }
  // A file already held counts as success, without a write or a signal.
  if (holdsRef(*setlist, *ref)) return true;
  TLVSetlist edited = *setlist;
  edited.items << newItem(*ref, file);
  return commit(edited);
}

bool TALVENSetlists::addBookmarkedItem(const QString& file, const QString& setlistID) {
  const TLVSetlist* setlist = find(setlistID);
  if (!setlist) return false;
  // The roots are not consulted: even a file inside one gets its absolute path as ref.
  const QString ref = QFileInfo(file).absoluteFilePath();
  if (holdsRef(*setlist, ref)) return true;
  TLVSetlist edited = *setlist;
  // An item whose bookmark cannot be made still joins, with an empty one.
  edited.items << newItem(ref, file, makeBookmark(file).value_or(QString()));
  return commit(edited);
}

void TALVENSetlists::addItems(const QStringList& files, const QString& setlistID) {
  const TLVSetlist* setlist = find(setlistID);
  if (!setlist || files.isEmpty()) return;
  // The roots resolve here, where their bookmarks' access is kept; placing
  // thousands of files under them touches the disk, on the writer thread.
  std::vector<std::pair<QString, QString>> roots;  // name, folder: the default root first
  for (auto root = setlist->roots.cbegin(); root != setlist->roots.cend(); ++root)
    if (const std::optional<QString> folder = rootFolder(*setlist, root.key())) roots.emplace_back(root.key(), *folder);
  const QPointer<TALVENSetlists> store(this);
  // The task works on copies and reads no member of the store, since the main thread may change
  // the list meanwhile. The guarded pointer is tested only back on the main thread.
  writer_.async([store, files, roots, setlistID] {
    std::vector<Placed> placed;
    placed.reserve(static_cast<size_t>(files.size()));
    for (const QString& file : files) {
      std::optional<QString> ref;
      // The same choice as refForFile, made with the folders resolved beforehand.
      for (const auto& [name, folder] : roots)
        if (const std::optional<QString> path = relativePathInFolder(file, folder)) {
          ref = name.isEmpty() ? *path : name + QLatin1Char(':') + *path;
          break;
        }
      if (ref) {
        placed.push_back({newItem(*ref, file), {}});
        continue;
      }
      const QString absolute = QFileInfo(file).absoluteFilePath();
      const std::optional<QString> bookmark = makeBookmark(file);
      // The path is passed on only when the bookmark was made and the file can be read; otherwise
      // it stays empty and takeItems remembers nothing for the item.
      placed.push_back({newItem(absolute, file, bookmark.value_or(QString())),
                        bookmark && QFileInfo(absolute).isReadable() ? absolute : QString()});
    }
    dispatchMain([store, setlistID, placed = std::move(placed)] {
      if (store) store->takeItems(setlistID, placed);
    });
  });
}

void TALVENSetlists::takeItems(const QString& setlistID, const std::vector<Placed>& placed) {
  // Looked up again by id, as the setlist may have been edited or deleted while the files were
  // being placed.
  const TLVSetlist* setlist = find(setlistID);
  if (!setlist) return;
  // A hash set keeps a batch of thousands from searching the whole setlist once per file.
  QSet<QString> held;
  held.reserve(setlist->items.size() + static_cast<qsizetype>(placed.size()));
  for (const TLVSetItem& item : setlist->items) held.insert(item.ref);
  TLVSetlist edited = *setlist;
  for (const Placed& file : placed) {
    if (held.contains(file.item.ref)) continue;
    // Also drops repeats within the batch: a setlist holding a, given a, b, b, gains one b.
    held.insert(file.item.ref);
    edited.items << file.item;
    // The player's rows find the file without asking the disk again.
    if (!file.bookmarked.isEmpty()) rememberItemBookmark(file.item.ref, file.bookmarked);
  }
  if (edited.items.size() == setlist->items.size()) return;
  ensureMusicLibraryFolders();
  // Chosen before publishing, so the list already knows the path. A later save then writes to the
  // same file instead of choosing a second name.
  if (!edited.file) edited.file = newFileURL(edited);
  QList<TLVSetlist> next = setlists_;
  next[setlist - setlists_.constData()] = edited;
  publish(next);
  if (!edited.file) {
    fail("setlist_save_failed");
    return;
  }
  const QPointer<TALVENSetlists> store(this);
  // The task holds this state of the setlist by value. Batches are written in the order they were
  // merged, so the last one stays on disk.
  writer_.async([store, edited] {
    const std::optional<QByteArray> bytes = setlistFileData(edited);
    if (bytes && writeFileAtomically(*edited.file, *bytes)) return;
    // fail changes lastError and emits a signal, which belongs on the main thread.
    dispatchMain([store] {
      if (store) store->fail("setlist_save_failed");
    });
  });
}

void TALVENSetlists::removeItem(const QString& ref, const QString& setlistID) {
  const TLVSetlist* setlist = find(setlistID);
  if (!setlist) return;
  TLVSetlist edited = *setlist;
  // Removes every item with this ref; when none matches, the setlist is still written and
  // published.
  edited.items.removeIf([&](const TLVSetItem& item) { return item.ref == ref; });
  commit(edited);
}

void TALVENSetlists::moveItem(const QString& setlistID, int from, int to) {
  const TLVSetlist* setlist = find(setlistID);
  if (!setlist) return;
  const int count = int(setlist->items.size());
  // The target is a gap between items, counted before the removal, so count itself is valid and
  // means the end.
  if (from < 0 || from >= count || to < 0 || to > count || from == to) return;
  TLVSetlist edited = *setlist;
  const TLVSetItem item = edited.items.takeAt(from);
  // Taking the item out shifts later gaps down by one. In A B C D, moving 0 to 3 inserts at 2 and
  // gives B C A D; moving 3 to 1 gives A D B C.
  edited.items.insert(from < to ? to - 1 : to, item);
  commit(edited);
}
