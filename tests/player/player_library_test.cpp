// The player's playlists mirror the setlist store: which items resolve to which
// files, which ref a file came from, and the edits that go back to the store.
#include "core/bookmark.h"
#include "player/memory_setlist_store.h"
#include "player/player_library.h"
#include "support/set_item.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace player_library_test {

namespace {

using testenv::setItem;

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

QString scratchOfTest() {
  const QString folder = QString::fromStdString(
      testenv::scratchFolder(std::string("library-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
  QDir(folder).removeRecursively();
  return folder;
}

// Two setlists over a scratch folder: S1 with its default root at "Home" and a
// root "Crate" (reached through a bookmark), S2 with its default root at the crate.
class PlayerLibraryTest : public ::testing::Test {
 protected:
  PlayerLibraryTest() {
    releaseAllScopedAccess();  // the roots' folders of an earlier test
    for (const QString& file : {crate + "/Beats/a.wav", home + "/b.wav", elsewhere + "/c.wav"}) touch(file);
    store.lists = {
        {"S1", "Warm-up", {{"", home}, {"Crate", top + "/moved-away"}}, {{"Crate", *makeBookmark(crate)}}, {}, {}},
        {"S2", "Peak", {{"", crate}}, {}, {}, {}},
    };
  }

  TLVSetItem bookmarked(const QString& file) const { return setItem(file, makeBookmark(file).value_or(QString())); }
  QList<TLVSetItem> itemsOf(int setlist) const { return store.lists[setlist].items; }

  const QString top = scratchOfTest();
  const QString crate = top + "/Crate";
  const QString home = top + "/Home";
  const QString elsewhere = top + "/Elsewhere";
  MemorySetlistStore store;
};

}  // namespace

TEST_F(PlayerLibraryTest, ItemsResolveUnderTheirRootsOrBookmarksInItemOrder) {
  const QString vanished = elsewhere + "/vanished.wav";
  touch(vanished);
  const TLVSetItem lost = bookmarked(vanished);
  QFile::remove(vanished);
  store.lists[0].items = {
      setItem("Crate:Beats/a.wav"),        // under a named root
      setItem("Gone:x.wav"),               // a root the setlist does not have
      setItem("b.wav"),                    // no colon: the default root
      setItem("Crate:../Home/b.wav"),      // leaves its root
      bookmarked(elsewhere + "/c.wav"),  // outside every root
      lost,                             // its file is gone
  };
  store.lists[1].items = {setItem("Beats/a.wav")};
  store.active = "S1";
  PlayerLibrary library(&store);

  ASSERT_EQ(library.playlists().size(), 2);
  EXPECT_EQ(library.playlists()[0],
            (PlayerPlaylist{"S1", "Warm-up", {crate + "/Beats/a.wav", home + "/b.wav", elsewhere + "/c.wav"}}));
  EXPECT_EQ(library.playlists()[1], (PlayerPlaylist{"S2", "Peak", {crate + "/Beats/a.wav"}}));
  EXPECT_EQ(itemsOf(0).size(), 6) << "unresolved items stay in the store";
  // A file in two setlists maps to its last ref.
  EXPECT_EQ(library.refOfPath(), (QHash<QString, QString>{{crate + "/Beats/a.wav", "Beats/a.wav"},
                                                          {home + "/b.wav", "b.wav"},
                                                          {elsewhere + "/c.wav", elsewhere + "/c.wav"}}));
  EXPECT_EQ(library.activeID(), "S1");

  // The active id is mirrored as the store has it, also when no setlist has it.
  store.setActiveID("deleted");
  library.rebuild();
  EXPECT_EQ(library.activeID(), "deleted");
}

TEST_F(PlayerLibraryTest, AddingAndRemovingEditTheActiveSetlistOnly) {
  PlayerLibrary library(&store);
  const QString inside = home + "/new.wav";
  const QString outside = elsewhere + "/c.wav";
  touch(inside);

  // No active setlist: nothing changes, nothing is saved.
  library.addPaths({inside, outside});
  library.removePath(home + "/b.wav");
  EXPECT_EQ(store.saves, 0);
  EXPECT_TRUE(itemsOf(0).isEmpty());

  store.active = "S1";
  library.addPaths({inside, outside});
  EXPECT_EQ(itemsOf(0), (QList<TLVSetItem>{setItem("new.wav"), bookmarked(outside)}));
  EXPECT_EQ(library.playlists()[0].paths, (QStringList{inside, outside}));
  EXPECT_TRUE(itemsOf(1).isEmpty());

  // A file held twice goes with both items; a file the setlist does not hold changes nothing.
  store.lists[0].items = {setItem("b.wav"), setItem("Crate:Beats/a.wav"), setItem("b.wav")};
  store.lists[1].items = {setItem("Beats/a.wav")};
  library.rebuild();
  const int saves = store.saves;
  library.removePath(top + "/nowhere.wav");
  EXPECT_EQ(store.saves, saves);
  library.removePath(home + "/b.wav");
  EXPECT_EQ(itemsOf(0), (QList<TLVSetItem>{setItem("Crate:Beats/a.wav")}));
  EXPECT_EQ(library.playlists()[0].paths, QStringList{crate + "/Beats/a.wav"});

  // The file is also in the later setlist S2 under another ref: the active one's own item goes.
  library.removePath(crate + "/Beats/a.wav");
  EXPECT_TRUE(itemsOf(0).isEmpty());
  EXPECT_EQ(itemsOf(1).size(), 1);
}

TEST_F(PlayerLibraryTest, StoreChangesShowOneEventLoopTurnLater) {
  PlayerLibrary library(&store);
  int rebuilds = 0;
  QObject::connect(&library, &PlayerLibrary::changed, [&] { ++rebuilds; });
  store.renameSetlist("S2", "Closing");
  // The store announced the list before keeping it; the mirror reads it on the next turn.
  EXPECT_EQ(library.playlists()[1].name, "Peak");
  QCoreApplication::processEvents();
  EXPECT_EQ(library.playlists()[1].name, "Closing");
  EXPECT_EQ(rebuilds, 1);

  // A library gone before its turn is not called.
  auto gone = std::make_unique<PlayerLibrary>(&store);
  store.deleteSetlist("S1");
  gone.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(library.playlists().size(), 1);
}

TEST(PlayerLibraryShared, IsEmptyUntilAStoreIsHandedIn) {
  PlayerLibrary& library = PlayerLibrary::shared();
  library.addPaths({QStringLiteral("/x.wav")});
  EXPECT_TRUE(library.playlists().isEmpty());
  MemorySetlistStore store;
  store.lists = {{"L", "Library", {{"", "library"}}, {}, {}, {}}};
  library.setStore(&store);
  EXPECT_EQ(library.playlists(), (QList<PlayerPlaylist>{{"L", "Library", {}}}));
  library.setStore(nullptr);
  EXPECT_TRUE(library.playlists().isEmpty());
}

}  // namespace player_library_test
