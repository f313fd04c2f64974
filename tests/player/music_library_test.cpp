// The music library's folders, and where a setlist root or the crate resolves to.
#include "core/bookmark.h"
#include "player/music_library.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(MusicLibrary, FoldersAreMadeOnceUnderTheHomesMusicFolder) {
  // The test home names no Music folder of its own: the home's "Music" is used.
  EXPECT_EQ(musicLibraryRoot(), QDir::homePath() + "/Music/talven");
  QDir(musicLibraryRoot()).removeRecursively();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(ensureMusicLibraryFolders());
    for (const char* folder : {"", "/tracks", "/playlists"}) EXPECT_TRUE(QFileInfo(musicLibraryRoot() + folder).isDir());
  }
}

TEST(MusicLibrary, RootsResolveToTheLibraryABookmarkOrAnExistingPath) {
  const QString tracks = musicLibraryRoot() + "/tracks";
  const QString there = QDir::homePath() + "/crates/there";
  QDir().mkpath(there);
  const QString moved = QDir::homePath() + "/crates/moved";
  QDir().mkpath(moved);
  const QString bookmark = *makeBookmark(moved);
  const struct {
    const char* name;
    QString root;
    std::optional<QString> bookmark;
    std::optional<QString> expected;
  } cases[] = {
      {"library", "library", std::nullopt, tracks},
      {"empty root", "", std::nullopt, tracks},
      {"library ignores a bookmark", "library", bookmark, tracks},
      {"tilde, existing", "~/crates/there", std::nullopt, there},
      {"tilde, missing", "~/crates/gone", std::nullopt, std::nullopt},
      {"bookmark wins over the path", "~/crates/gone", bookmark, moved},
      {"broken bookmark falls back to the path", there, QString("%%%"), there},
      {"empty bookmark is none", "~/crates/gone", QString(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveTracksFolder(c.root, c.bookmark), c.expected);
  }
}
