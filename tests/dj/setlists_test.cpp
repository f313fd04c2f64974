// The setlist store on a private music folder: the file it writes and reads,
// the order of a scan, file names, the edits and how items find their files.
#include "core/bookmark.h"
#include "core/localized_text.h"
#include "dj/setlist_codec.h"
#include "dj/setlists.h"
#include "support/set_item.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace setlists_test {

namespace {

using testenv::setItem;

using json = nlohmann::json;

QString playlists() { return musicLibraryRoot() + "/playlists"; }

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string shell(const QString& line) { return testenv::commandOutput(line.toStdString()); }

// Single quotes keep the shell from splitting names with spaces, such as "N 2.json"; the path
// itself must hold no single quote.
QString quoted(const QString& path) { return "'" + path + "'"; }

QStringList names(const QList<TLVSetlist>& setlists) {
  QStringList out;
  for (const TLVSetlist& setlist : setlists) out << setlist.name;
  return out;
}

QStringList refs(const TLVSetlist& setlist) {
  QStringList out;
  for (const TLVSetItem& item : setlist.items) out << item.ref;
  return out;
}

// Gives a setlist with an id of its own and no file; the first save picks a file name for it.
TLVSetlist newSetlist(const QString& name, const QStringList& itemRefs = {}) {
  TLVSetlist setlist{newSetlistID(), name, defaultSetlistRoots(), {}, {}, {}};
  for (const QString& ref : itemRefs) setlist.items << setItem(ref);
  return setlist;
}

// Every test starts from an empty music library and a store that scanned it.
class Setlists : public ::testing::Test {
 protected:
  // Clears the disk and the cached bookmark access, which is process-wide. Each test calls scan()
  // itself, after writing the files it should find.
  void SetUp() override {
    QDir(musicLibraryRoot()).removeRecursively();
    releaseAllScopedAccess();
  }
  // Returns a copy kept in held, so the reference survives changes to the store's list, as when
  // save() is given stored(id). The next call overwrites it, so keep a value of your own to
  // compare two states.
  const TLVSetlist& stored(const QString& id) {
    for (const TLVSetlist& setlist : store.setlists())
      if (setlist.id == id) return held = setlist;
    ADD_FAILURE() << "no setlist " << id.toStdString();
    return held = TLVSetlist{};
  }
  TALVENSetlists store;
  TLVSetlist held;
};

TEST_F(Setlists, AFirstStartWritesTheLibrarySetlistWithItsFiveKeysSorted) {
  store.scan();
  ASSERT_EQ(store.setlists().size(), 1);
  const TLVSetlist library = store.setlists().first();
  EXPECT_EQ(library.id, "library");
  EXPECT_EQ(library.name, "Library");
  EXPECT_EQ(store.activeID(), "library");
  ASSERT_EQ(library.file, playlists() + "/Library.json");
  const QString file = quoted(*library.file);
  // jq -S prints the file with sorted keys, and diff exits with 0 only if that equals the file
  // byte for byte. This pins the indentation and the last newline as well as the key order.
  EXPECT_EQ(testenv::run(("jq -S . " + file + " | diff - " + file).toStdString()), 0);
  EXPECT_EQ(shell("jq -c keys_unsorted " + file), "[\"id\",\"items\",\"name\",\"roots\",\"version\"]\n");
  EXPECT_EQ(shell("jq -c '[.items, .roots, .version]' " + file), "[[],{\"\":\"library\"},2]\n");
  // A second scan finds it and makes no other.
  store.scan();
  EXPECT_EQ(names(store.setlists()), QStringList{"Library"});
  EXPECT_EQ(QDir(playlists()).entryList(QDir::Files), QStringList{"Library.json"});
}

TEST_F(Setlists, AScanReadsJsonFilesInCodePointOrderAndSkipsWhatIsNoSetlist) {
  const QByteArray unnamed = R"({"items": []})";
  // The extension counts in either case, so a.JSON is read. notes.txt holds the same valid bytes
  // and is passed over for its extension, while broken.json and list.json fail by their content.
  for (const QString name : {"b.json", "A.json", "a.JSON", "\uFF21.json", "\U0001D11E.json"})
    writeFile(playlists() + "/" + name, unnamed);
  writeFile(playlists() + "/notes.txt", unnamed);
  writeFile(playlists() + "/broken.json", "{\"items\": [");
  writeFile(playlists() + "/list.json", "[]");
  // Library is created by this scan and is listed first, although "A" has a lower code point than
  // "L"; the order applies to the files read.
  store.scan();
  // Code points put U+FF21 before U+1D11E; UTF-16 units would put the clef first.
  EXPECT_EQ(names(store.setlists()), (QStringList{"Library", "A", "a", "b", "\uFF21", "\U0001D11E"}));
  const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
  for (const TLVSetlist& setlist : store.setlists().mid(1)) EXPECT_TRUE(uuid.match(setlist.id).hasMatch());
  // Skipped files keep their bytes: the scan neither repairs nor replaces them.
  EXPECT_EQ(readFile(playlists() + "/broken.json"), "{\"items\": [");
  EXPECT_EQ(readFile(playlists() + "/list.json"), "[]");
  EXPECT_EQ(store.activeID(), "library");
}

TEST(SetlistCodec, ReadsWhatItCanAndWritesOnlyWhatItemsCarry) {
  // This path is not opened; it is kept in the result and gives the name Old Set when the text has
  // none.
  const QString file = "/music/talven/playlists/Old Set.json";
  struct Read {
    const char* name;
    const char* text;
    std::function<void(const TLVSetlist&)> check;
  };
  const Read reads[] = {
      {"legacy root sets the default root", R"({"root": "~/Crates", "roots": {"usb": "/media/usb"}})",
       [](const TLVSetlist& s) {
         // The single root key becomes the entry with the empty name, next to the named roots, and
         // ~ stays as written.
         EXPECT_EQ(s.roots, (QMap<QString, QString>{{"", "~/Crates"}, {"usb", "/media/usb"}}));
         EXPECT_EQ(s.name, "Old Set");
       }},
      {"a wrong-typed root drops the roots", R"({"roots": {"": "/a", "b": 3}, "bookmarks": {"b": null}})",
       [](const TLVSetlist& s) {
         // One value of the wrong type spoils its whole map: the 3 under b drops the good "/a"
         // too, and the defaults take its place. The bookmarks with a null are dropped in the same
         // way.
         EXPECT_EQ(s.roots, defaultSetlistRoots());
         EXPECT_TRUE(s.books.isEmpty());
       }},
      {"a string among the items drops them all", R"({"id": "X", "items": [{"ref": "a"}, "b"]})",
       [](const TLVSetlist& s) {
         EXPECT_EQ(s.id, "X");
         EXPECT_TRUE(s.items.isEmpty());
       }},
      {"item values", R"({"items": [{"ref": "usb:a.wav", "energy": 3.5, "bpm": 128, "gain_db": -2.5,
                          "cues": [1, 2.5], "title": 7, "key": "8A", "extra": true}]})",
       [](const TLVSetlist& s) {
         ASSERT_EQ(s.items.size(), 1);
         const TLVSetItem& item = s.items.first();
         EXPECT_EQ(item.ref, "usb:a.wav");
         // A wrong type inside an item costs that field, not the item: 3.5 is no whole number, so
         // energy falls back to 0, and title 7 becomes empty. Whole numbers are fine where a
         // double is wanted, as with bpm 128.
         EXPECT_EQ(item.energy, 0);
         EXPECT_EQ(item.bpm, 128.0);
         EXPECT_EQ(item.gainDB, -2.5);
         EXPECT_EQ(item.cues, (QList<double>{1, 2.5}));
         EXPECT_EQ(item.title, "");
         EXPECT_EQ(item.key, "8A");
       }},
      {"energy as a whole number", R"({"items": [{"ref": "a", "energy": 4, "cues": [1, "x"]}]})",
       [](const TLVSetlist& s) {
         EXPECT_EQ(s.items.value(0).energy, 4);
         EXPECT_TRUE(s.items.value(0).cues.isEmpty());
       }},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.name);
    const std::optional<TLVSetlist> setlist = setlistFromJSONData(read.text, file);
    ASSERT_TRUE(setlist);
    EXPECT_EQ(setlist->file, file);
    EXPECT_TRUE(setlist->roots.contains(""));
    read.check(*setlist);
  }
  for (const char* notASetlist : {"[]", "\"x\"", "{", ""}) EXPECT_FALSE(setlistFromJSONData(notASetlist, file));
  EXPECT_FALSE(setlistFromJSONData(QByteArray(300, '[') + QByteArray(300, ']'), file));

  // Each edit starts from an item with nothing but the ref a, and expected is the whole object, so
  // a key that should have been left out fails the comparison.
  struct Write {
    std::function<void(TLVSetItem&)> edit;
    json expected;
  };
  // Empty, zero and negative values are left out: -1 as dur, -5 as bpm and -1 as energy vanish
  // while downbeat 0.5 stays. Gain differs, since a negative gain such as -3 is a real value.
  const Write writes[] = {
      {[](TLVSetItem&) {}, {{"ref", "a"}}},
      {[](TLVSetItem& i) { i.gainDB = -3, i.energy = 2; }, {{"ref", "a"}, {"gain_db", -3.0}, {"energy", 2}}},
      {[](TLVSetItem& i) { i.dur = -1, i.bpm = -5, i.downbeat = 0.5, i.energy = -1; }, {{"ref", "a"}, {"downbeat", 0.5}}},
      {[](TLVSetItem& i) {
         i.bm = "Yg==", i.title = "T", i.artist = "R", i.dur = 61, i.bpm = 128, i.key = "1B", i.cues = {0, 4};
       },
       {{"ref", "a"}, {"bm", "Yg=="}, {"title", "T"}, {"artist", "R"}, {"dur", 61.0}, {"bpm", 128.0},
        {"key", "1B"}, {"cues", {0.0, 4.0}}}},
  };
  for (const Write& write : writes) {
    TLVSetItem written = setItem("a");
    write.edit(written);
    EXPECT_EQ(setItemJSONObject(written), write.expected) << write.expected.dump();
  }
  // Bookmarks are written only when a root has one, and the whole setlist reads back as written.
  TLVSetlist setlist = newSetlist("Round", {"a", "usb:b"});
  EXPECT_FALSE(setlistJSONObject(setlist).contains("bookmarks"));
  setlist.roots.insert("usb", "/media/usb");
  setlist.books.insert("usb", "L21lZGlhL3VzYg==");
  setlist.items[0].cues = {1.5};
  const std::optional<QByteArray> bytes = setlistFileData(setlist);
  ASSERT_TRUE(bytes);
  // The path is not in the JSON; the reader sets it from its argument, so it is set here as well
  // for the comparison to hold.
  setlist.file = file;
  EXPECT_EQ(setlistFromJSONData(*bytes, file), setlist);
}

TEST_F(Setlists, NewFilesAreNamedAfterTheSetlistAndNeverTakeAnotherOnesFile) {
  store.scan();
  const struct {
    const char* name;
    const char* file;
  } cases[] = {{"N", "N.json"}, {"N", "N 2.json"}, {"AC/DC", "AC_DC.json"}, {"   ", "setlist.json"}};
  // Each round saves a setlist with a new id, so the second N must not write over N.json and gets
  // "N 2.json". A slash becomes an underscore, and a blank name falls back to setlist.json.
  for (const auto& c : cases) {
    const TLVSetlist setlist = newSetlist(c.name);
    ASSERT_TRUE(store.save(setlist)) << c.name;
    EXPECT_EQ(stored(setlist.id).file, playlists() + "/" + c.file);
  }
  // All 199 names of "Full" taken: the save fails and no file changes.
  for (int n = 1; n <= 199; ++n)
    writeFile(playlists() + (n == 1 ? QString("/Full.json") : QString("/Full %1.json").arg(n)), "{}");
  // Full.json and "Full 2.json" to "Full 199.json" were written after the scan, so the store has
  // not read them and must find the names taken on disk. The checksums cover the files by name and
  // content.
  const std::string before = shell("cd " + quoted(playlists()) + " && sha256sum *");
  const auto count = store.setlists().size();
  EXPECT_FALSE(store.save(newSetlist("Full")));
  EXPECT_EQ(store.lastError(), talvenLocalized("setlist_save_failed"));
  EXPECT_EQ(store.setlists().size(), count);
  EXPECT_EQ(shell("cd " + quoted(playlists()) + " && sha256sum *"), before);
}

TEST_F(Setlists, MovingTakesAnInsertionOffsetAndRemovingTakesEveryItemOfTheRef) {
  store.scan();
  const TLVSetlist setlist = newSetlist("Moves", {"0", "1", "2", "3", "4"});
  // The target counts the gaps between items before the move, so 0 to 3 puts "0" in front of "3",
  // at index 2 afterwards. With five items the last gap is 5; 6 is past the end, and -1 or 5 is no
  // item to move. Moving 2 to 2 changes nothing.
  const struct {
    int from, to;
    QStringList order;  // empty: nothing moves and nothing is written
  } cases[] = {{0, 3, {"1", "2", "0", "3", "4"}},
               {3, 0, {"3", "0", "1", "2", "4"}},
               {2, 5, {"0", "1", "3", "4", "2"}},
               {2, 2, {}},
               {1, 6, {}},
               {-1, 2, {}},
               {5, 0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " → " << c.to);
    // Saving the same id again puts the order back, so the rounds do not build on each other.
    ASSERT_TRUE(store.save(setlist));
    const QString file = *stored(setlist.id).file;
    // An old time on the file reveals a write that leaves the same content, because a rewrite
    // would bring the time up to now.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(946684800);
    QFile handle(file);
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(old, QFileDevice::FileModificationTime));
    handle.close();
    store.moveItem(setlist.id, c.from, c.to);
    const QStringList expected = c.order.isEmpty() ? refs(setlist) : c.order;
    EXPECT_EQ(refs(stored(setlist.id)), expected);
    EXPECT_EQ(refs(*setlistFromJSONData(readFile(file), file)), expected);
    if (c.order.isEmpty()) {
      EXPECT_EQ(QFileInfo(file).lastModified(), old);
    }
  }
  ASSERT_TRUE(store.save(newSetlist("Twice", {"a", "b", "a", "c"})));
  const QString id = store.setlists().last().id;
  store.removeItem("a", id);
  EXPECT_EQ(refs(stored(id)), (QStringList{"b", "c"}));
}

TEST_F(Setlists, DeletingKeepsOneSetlistAndAnActiveOne) {
  store.scan();
  store.deleteSetlist("library");
  // The only setlist was deleted, so the store has made a new one with its own file and made it
  // active.
  ASSERT_EQ(store.setlists().size(), 1);
  const TLVSetlist replacement = store.setlists().first();
  EXPECT_EQ(replacement.name, talvenLocalized("setlist_default"));
  EXPECT_EQ(store.activeID(), replacement.id);
  EXPECT_FALSE(QFile::exists(playlists() + "/Library.json"));
  EXPECT_TRUE(replacement.file && QFile::exists(*replacement.file));

  const TLVSetlist second = newSetlist("Second"), third = newSetlist("Third");
  ASSERT_TRUE(store.save(second) && store.save(third));
  store.setActiveID(third.id);
  store.deleteSetlist(second.id);  // not the active one
  EXPECT_EQ(store.activeID(), third.id);
  store.deleteSetlist(third.id);  // the active one: the first becomes active
  EXPECT_EQ(store.activeID(), replacement.id);
  EXPECT_EQ(names(store.setlists()), QStringList{replacement.name});
  store.deleteSetlist("no such id");
  EXPECT_EQ(store.setlists().size(), 1);
}

TEST_F(Setlists, RenamingMovesTheFileOrKeepsTheOldNameWhenNoFileCanBeWritten) {
  store.scan();
  const TLVSetlist set = newSetlist("Set");
  ASSERT_TRUE(store.save(set));
  // Renaming to the same name still takes a new file: the file name is chosen while Set.json
  // exists, hence "Set 2.json", and the old file is gone afterwards.
  store.renameSetlist(set.id, "Set");
  EXPECT_EQ(stored(set.id).file, playlists() + "/Set 2.json");
  EXPECT_FALSE(QFile::exists(playlists() + "/Set.json"));
  store.renameSetlist(set.id, "Gig");
  EXPECT_EQ(stored(set.id).file, playlists() + "/Gig.json");
  EXPECT_EQ(stored(set.id).name, "Gig");

  for (int n = 1; n <= 199; ++n)
    writeFile(playlists() + (n == 1 ? QString("/Full.json") : QString("/Full %1.json").arg(n)), "{}");
  // With no file name left for Full the rename fails as a whole: the name in memory must not
  // change while the file keeps the old one.
  store.renameSetlist(set.id, "Full");
  EXPECT_EQ(store.lastError(), talvenLocalized("setlist_save_failed"));
  EXPECT_EQ(stored(set.id).name, "Gig");
  EXPECT_EQ(stored(set.id).file, playlists() + "/Gig.json");
  // The next save rewrites the setlist's own file: still one file with its id.
  ASSERT_TRUE(store.save(stored(set.id)));
  // grep -l names each file that contains the id, so a leftover copy of the setlist would add a
  // second line.
  EXPECT_EQ(shell("cd " + quoted(playlists()) + " && grep -l " + set.id + " *.json"), "Gig.json\n");
}

TEST_F(Setlists, ItemsResolveOnlyInsideTheirRootsOrThroughTheirBookmark) {
  store.scan();
  const QString tracks = musicLibraryRoot() + "/tracks";
  const QString outside = QString::fromStdString(testenv::scratchFolder("setlist-outside"));
  writeFile(tracks + "/in.wav", "x");
  // A colon parts the root name from the path in a ref, so a file with a colon in its own name is
  // the hard case; its item resolves through the bookmark.
  writeFile(outside + "/odd:name.wav", "x");
  TLVSetlist setlist = newSetlist("Resolve");
  setlist.roots.insert("gone", "/nowhere/at/all");
  ASSERT_TRUE(store.save(setlist));
  const auto bookmarked = [&](const QString& path) { return setItem(path, makeBookmark(path).value_or(QString())); };
  // The ref with ../ leads back to a file that exists and is still refused, because it steps out
  // of the root on the way. /etc/passwd is refused for being absolute; the bookmarked item is
  // absolute too, but its bookmark finds it.
  const struct {
    const char* name;
    TLVSetItem item;
    std::optional<QString> file;
  } cases[] = {
      {"under the default root", setItem("in.wav"), tracks + "/in.wav"},
      {"offline root, no bookmark", setItem("gone:in.wav"), std::nullopt},
      {"bookmarked path with a colon", bookmarked(outside + "/odd:name.wav"), outside + "/odd:name.wav"},
      {"leaves the root", setItem("../tracks/in.wav"), std::nullopt},
      {"absolute ref", setItem("/etc/passwd"), std::nullopt},
      {"backslash", setItem("a\\b"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.item.resolvedURL(stored(setlist.id)), c.file) << c.name;
  EXPECT_FALSE(TALVENSetlists::isRootOnline(stored(setlist.id), "gone"));
  EXPECT_TRUE(TALVENSetlists::isRootOnline(stored(setlist.id), ""));

  // Adding: under a root by its ref, once; outside every root refused.
  EXPECT_TRUE(store.addItem(tracks + "/in.wav", setlist.id));
  // Adding a file a second time reports success again but keeps one item.
  EXPECT_TRUE(store.addItem(tracks + "/in.wav", setlist.id));
  ASSERT_EQ(refs(stored(setlist.id)), QStringList{"in.wav"});
  EXPECT_EQ(stored(setlist.id).items.first().title, "in");
  EXPECT_FALSE(store.addItem(outside + "/odd:name.wav", setlist.id));
  EXPECT_EQ(store.lastError(), talvenLocalized("setlist_outside_root"));
  EXPECT_TRUE(store.addBookmarkedItem(outside + "/odd:name.wav", setlist.id));
  EXPECT_TRUE(store.addBookmarkedItem(outside + "/odd:name.wav", setlist.id));
  const TLVSetlist added = stored(setlist.id);
  ASSERT_EQ(refs(added), (QStringList{"in.wav", outside + "/odd:name.wav"}));
  EXPECT_EQ(added.items[1].resolvedURL(added), outside + "/odd:name.wav");
  EXPECT_FALSE(added.items[1].bm.isEmpty());
}

TEST_F(Setlists, ARootPointsAtAFolderWithItsBookmarkAndBackAtTheLibrary) {
  store.scan();
  const QString usb = QString::fromStdString(testenv::scratchFolder("setlist-usb"));
  writeFile(usb + "/deep/cut.wav", "x");
  const TLVSetlist setlist = newSetlist("Roots");
  ASSERT_TRUE(store.save(setlist));
  store.setRoot(setlist.id, "usb", usb);
  EXPECT_EQ(stored(setlist.id).books.value("usb"), makeBookmark(usb));
  // A ref is the root's name, a colon and the path below the root; the default root has no name
  // and so no prefix, as in "in.wav".
  EXPECT_EQ(TALVENSetlists::refForFile(usb + "/deep/cut.wav", stored(setlist.id)), "usb:deep/cut.wav");
  // Access to a root's bookmark is cached under the setlist id, a slash and the root name.
  // Clearing the root below has to drop this entry as well.
  EXPECT_TRUE(scopedBookmarkCache().paths.contains(setlist.id + "/usb"));
  const QString file = quoted(*stored(setlist.id).file);
  EXPECT_EQ(shell("jq -c .bookmarks " + file), "{\"usb\":" + json(makeBookmark(usb)->toStdString()).dump() + "}\n");

  // With no folder the root name stays but points at "library" again; the bookmark of the old
  // folder goes from memory and from the file.
  store.setRoot(setlist.id, "usb", std::nullopt);
  EXPECT_EQ(stored(setlist.id).roots.value("usb"), "library");
  EXPECT_TRUE(stored(setlist.id).books.isEmpty());
  EXPECT_FALSE(scopedBookmarkCache().paths.contains(setlist.id + "/usb"));
  EXPECT_EQ(shell("jq -c 'has(\"bookmarks\")' " + file), "false\n");
}

TEST_F(Setlists, AFailedWriteLeavesTheOldBytesAndKeepsTheEditUnsaved) {
  store.scan();
  TLVSetlist setlist = newSetlist("Whole", {"a"});
  ASSERT_TRUE(store.save(setlist));
  const QString file = *stored(setlist.id).file;
  const QByteArray before = readFile(file);
  setlist.items[0].bpm = std::numeric_limits<double>::infinity();  // no JSON number
  EXPECT_FALSE(store.save(setlist));
  EXPECT_EQ(store.lastError(), talvenLocalized("setlist_save_failed"));
  EXPECT_EQ(readFile(file), before);
  // The store still holds the item as last saved, with bpm 0; the edit lives only in the caller's
  // copy.
  EXPECT_EQ(stored(setlist.id).items.first().bpm, 0);
}

}  // namespace

}  // namespace setlists_test
