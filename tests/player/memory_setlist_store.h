/*
 * Lets tests edit setlists through the store's interface and read the outcome from public fields.
 * An edit of items finds the setlist by id, changes a copy and passes it to save; save puts it
 * into a copy of the whole list, and publish emits that copy before it replaces the old list.
 * Listeners can therefore still compare both. An edit of items under an unknown id ends without a
 * save or a signal.
 */
#pragma once
// A setlist store kept in memory, for the tests of what mirrors and edits the
// store: refs under the setlist's roots, bookmarks for other files, and the
// change announced before the new list is kept. Header only; main thread.
#include "core/bookmark.h"
#include "player/setlist_store.h"

#include <QFileInfo>
#include <algorithm>

class MemorySetlistStore final : public TALVENSetlistStore {
 public:
  QList<TLVSetlist> lists;
  QString active;
  // Counts the calls of save: addItems adds one however many files it gets, deleteSetlist none.
  int saves = 0;

  QList<TLVSetlist> setlists() const override { return lists; }
  QString activeID() const override { return active; }
  void setActiveID(const QString& id) override { active = id; }

  bool addItem(const QString& file, const QString& setlistID) override {
    TLVSetlist* setlist = find(setlistID);
    if (!setlist) return false;
    // The first root holding the file decides the ref: Beats/a.wav under the root Crate becomes
    // Crate:Beats/a.wav, under the empty key just Beats/a.wav. A root without a folder is passed
    // over.
    for (auto root = setlist->roots.cbegin(); root != setlist->roots.cend(); ++root) {
      const std::optional<QString> folder = setlist->rootFolder(root.key());
      const std::optional<QString> path = folder ? relativePathInFolder(file, *folder) : std::nullopt;
      if (!path) continue;
      const QString ref = root.key().isEmpty() ? *path : root.key() + ":" + *path;
      TLVSetlist edited = *setlist;
      TLVSetItem item;
      item.ref = ref;
      // An item already there is not added twice, yet the save still runs and its result is
      // returned.
      if (!edited.items.contains(item)) edited.items << item;
      return save(edited);
    }
    error = QStringLiteral("outside every root");
    return false;
  }

  bool addBookmarkedItem(const QString& file, const QString& setlistID) override {
    TLVSetlist* setlist = find(setlistID);
    if (!setlist) return false;
    TLVSetlist edited = *setlist;
    TLVSetItem item;
    item.ref = QFileInfo(file).absoluteFilePath();
    item.bm = makeBookmark(file).value_or(QString());
    edited.items << item;
    return save(edited);
  }

  // One save for all of them, as the program's store makes.
  void addItems(const QStringList& files, const QString& setlistID) override {
    TLVSetlist* setlist = find(setlistID);
    if (!setlist) return;
    TLVSetlist edited = *setlist;
    for (const QString& file : files) {
      TLVSetItem item;
      for (auto root = setlist->roots.cbegin(); root != setlist->roots.cend() && item.ref.isEmpty(); ++root) {
        const std::optional<QString> folder = setlist->rootFolder(root.key());
        if (const std::optional<QString> path = folder ? relativePathInFolder(file, *folder) : std::nullopt)
          item.ref = root.key().isEmpty() ? *path : root.key() + ":" + *path;
      }
      // No root held the file, so the item gets an absolute path and a bookmark, which is empty
      // when none can be made.
      if (item.ref.isEmpty()) {
        item.ref = QFileInfo(file).absoluteFilePath();
        item.bm = makeBookmark(file).value_or(QString());
      }
      if (!edited.items.contains(item)) edited.items << item;
    }
    save(edited);
  }

  void removeItem(const QString& ref, const QString& setlistID) override {
    TLVSetlist* setlist = find(setlistID);
    if (!setlist) return;
    TLVSetlist edited = *setlist;
    edited.items.removeIf([&](const TLVSetItem& item) { return item.ref == ref; });
    save(edited);
  }

  bool save(const TLVSetlist& setlist) override {
    ++saves;
    QList<TLVSetlist> next = lists;
    const auto same = std::find_if(next.begin(), next.end(), [&](const TLVSetlist& s) { return s.id == setlist.id; });
    if (same == next.end())
      next << setlist;
    else
      *same = setlist;
    publish(next);
    return true;
  }

  void renameSetlist(const QString& id, const QString& name) override {
    if (TLVSetlist* setlist = find(id)) {
      TLVSetlist edited = *setlist;
      edited.name = name;
      save(edited);
    }
  }

  void deleteSetlist(const QString& id) override {
    QList<TLVSetlist> next = lists;
    next.removeIf([&](const TLVSetlist& s) { return s.id == id; });
    // The active id changes only after this signal, so a listener called by it still sees the
    // deleted one.
    publish(next);
    // As the program's store: the first one left takes over from a deleted active one.
    if (active == id) active = lists.isEmpty() ? QString() : lists.first().id;
  }

  void moveItem(const QString& setlistID, int from, int to) override {
    TLVSetlist* setlist = find(setlistID);
    if (!setlist || from < 0 || from >= setlist->items.size() || to < 0 || to > setlist->items.size() || from == to)
      return;
    TLVSetlist edited = *setlist;
    // The target counts positions with the item still in place, so moving 1 to 4 puts it at index
    // 3 once it has left its old place.
    edited.items.move(from, from < to ? to - 1 : to);
    save(edited);
  }

  QString lastError() const override { return error; }

 private:
  // The pointer leads into lists and must not be used after publish replaces that list, so the
  // edits copy the setlist before they save.
  TLVSetlist* find(const QString& id) {
    for (TLVSetlist& setlist : lists)
      if (setlist.id == id) return &setlist;
    return nullptr;
  }

  void publish(const QList<TLVSetlist>& next) {
    Q_EMIT setlistsChanging(next);
    lists = next;
  }

  QString error;
};
