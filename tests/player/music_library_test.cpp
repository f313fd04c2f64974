// The music library's folders, where a setlist root or the crate resolves to,
// the cache of bookmarked folders, and the rules for names and paths of setlists.
#include "core/bookmark.h"
#include "player/music_library.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace music_library_test {

namespace {

// The user's folders as xdg-user-dirs names them, while this lives.
class UserDirs {
 public:
  // Writes the lines to a file in XDG_CONFIG_HOME; the local QFile closes on return, so the text
  // is on disk before the library asks for its folders. The instance must outlive those calls,
  // since its end removes the file.
  explicit UserDirs(const QByteArray& lines) {
    QFile file(path());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
  }
  ~UserDirs() { QFile::remove(path()); }
  UserDirs(const UserDirs&) = delete;
  UserDirs& operator=(const UserDirs&) = delete;

 private:
  static QString path() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs"; }
};

QString scratch(const char* name) {
  const QString folder = QString::fromStdString(testenv::scratchFolder(name));
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  return folder;
}

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

}  // namespace

TEST(MusicLibrary, FoldersAreMadeOnceUnderTheUsersMusicFolder) {
  const struct {
    const char* name;
    QByteArray userDirs;
    QString music;
  } cases[] = {
      {"no Music folder named: the home's Music", "", QDir::homePath() + "/Music"},
      {"the Music folder the user named", "XDG_MUSIC_DIR=\"$HOME/Klänge\"\n", QDir::homePath() + "/Klänge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UserDirs dirs(c.userDirs);
    EXPECT_EQ(musicLibraryRoot(), c.music + "/talven");
    // With the tree gone, round 0 has to make the folders and round 1 has to succeed on ones that
    // exist. The empty name in the inner loop checks the library's root itself.
    QDir(musicLibraryRoot()).removeRecursively();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      EXPECT_TRUE(ensureMusicLibraryFolders());
      for (const char* folder : {"", "/tracks", "/playlists"})
        EXPECT_TRUE(QFileInfo(musicLibraryRoot() + folder).isDir());
    }
  }
}

TEST(MusicLibrary, RootsResolveToTheLibraryABookmarkOrAnExistingPath) {
  const UserDirs dirs("XDG_MUSIC_DIR=\"$HOME/Private Music\"\n");
  const QString tracks = QDir::homePath() + "/Private Music/talven/tracks";
  const QString crates = scratch("crates");
  const QString there = crates + "/there";
  const QString moved = crates + "/moved";
  const QString removed = crates + "/removed";
  for (const QString& folder : {there, moved, removed}) QDir().mkpath(folder);
  // Both bookmarks are made while their folders exist, as the dereference needs a value; removing
  // the second folder afterwards is what makes its bookmark stale.
  const QString bookmark = *makeBookmark(moved);
  const QString stale = *makeBookmark(removed);
  QDir(removed).removeRecursively();
  // A bookmark of another system names a path that is not here.
  const QString foreign = QString::fromLatin1(QByteArray("/Volumes/Beats").toBase64());
  // The scratch folder written from the home, with ../ steps when it lies outside; only replacing
  // the leading ~ by the home leads back to it.
  const QString home = QStringLiteral("~/") + QDir::home().relativeFilePath(crates);
  // The order of choice: the library's name or an empty root wins over a bookmark, a bookmark that
  // leads to a folder wins over the path, and otherwise the path counts only if it exists. So the
  // missing path with a good bookmark gives the moved folder, with a stale one nothing.
  const struct {
    const char* name;
    QString root;
    std::optional<QString> bookmark;
    std::optional<QString> expected;
  } cases[] = {
      {"library", "library", std::nullopt, tracks},
      {"empty root", "", std::nullopt, tracks},
      {"library ignores a bookmark", "library", bookmark, tracks},
      {"empty root ignores a bookmark", "", bookmark, tracks},
      {"tilde, existing", home + "/there", std::nullopt, there},
      {"tilde, missing", home + "/gone", std::nullopt, std::nullopt},
      {"bookmark wins over the path", home + "/gone", bookmark, moved},
      {"stale bookmark falls back to the path", there, stale, there},
      {"stale bookmark, missing path", home + "/gone", stale, std::nullopt},
      {"bookmark of another system falls back", there, foreign, there},
      {"text that is not Base64 falls back", there, QString("%%%"), there},
      {"empty bookmark is none", home + "/gone", QString(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one key, and a folder held under it would answer for the next case.
    releaseAllScopedAccess();
    EXPECT_EQ(resolveTracksFolder(c.root, c.bookmark, QStringLiteral("roots/case")), c.expected);
  }
  // No line of this test makes the tracks folder itself; resolving the library has to leave it in
  // place.
  EXPECT_TRUE(QFileInfo(tracks).isDir());

  // Once resolved, the bookmarked folder is taken as it is, without looking whether it is still there.
  releaseAllScopedAccess();
  ASSERT_EQ(resolveTracksFolder(there, bookmark, QStringLiteral("roots/held")), moved);
  QDir(moved).removeRecursively();
  EXPECT_EQ(resolveTracksFolder(there, bookmark, QStringLiteral("roots/held")), moved);
  releaseAllScopedAccess();
}

TEST(MusicLibrary, ScopedAccessStartsOncePerKeyAndEndsByPrefix) {
  const QString folder = scratch("scoped");
  const QString bookmark = *makeBookmark(folder);
  TALVENScopedAccess& cache = scopedBookmarkCache();
  releaseAllScopedAccess();
  const auto open = [&] { return cache.starts - cache.stops; };

  // The counters run on from earlier tests, so the checks compare with this value. The second call
  // with the same key adds nothing, a failed bookmark adds neither a start nor an entry, and after
  // a release the key starts again, which makes 2.
  const quint64 starts = cache.starts;
  EXPECT_EQ(resolveScopedBookmark("S1/Crate", bookmark), folder);
  EXPECT_EQ(resolveScopedBookmark("S1/Crate", bookmark), folder);
  EXPECT_EQ(cache.starts, starts + 1);
  EXPECT_EQ(resolveScopedBookmark("S1/Other", "not base64!"), std::nullopt);
  EXPECT_EQ(cache.starts, starts + 1);
  EXPECT_EQ(cache.paths.size(), 1u);
  releaseAllScopedAccess();
  EXPECT_TRUE(cache.paths.empty());
  EXPECT_EQ(open(), 0u);
  EXPECT_EQ(resolveScopedBookmark("S1/Crate", bookmark), folder);
  EXPECT_EQ(cache.starts, starts + 2);

  // Releasing ab drops the keys that begin with ab/, here ab/Crate and ab/. The key ab itself,
  // abc/Crate and xab/Crate stay, and with S1/Crate from above four accesses remain open.
  for (const char* key : {"ab/Crate", "ab/", "abc/Crate", "ab", "xab/Crate"}) resolveScopedBookmark(key, bookmark);
  releaseScopedAccess("ab");
  QStringList kept;
  for (const auto& [key, path] : cache.paths) kept << key;
  EXPECT_EQ(kept, (QStringList{"S1/Crate", "ab", "abc/Crate", "xab/Crate"}));
  EXPECT_EQ(open(), cache.paths.size());
  releaseAllScopedAccess();
  EXPECT_EQ(open(), 0u);
}

TEST(MusicLibrary, SetlistNamesBecomeFileNames) {
  // The flag takes four UTF-16 units and the accented letter below takes two, so a cut that
  // counted units would come too early or split them.
  const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");  // two code points, one character
  const QString accented = QStringLiteral("e\u0301");          // e and a combining accent
  // Outer blanks go before the length is counted, and a replaced character becomes exactly one
  // underscore. In the last case trimming leaves 79 letters, a blank and a b, 81 in all; the cut
  // to 80 drops the b and leaves a blank at the end. A name with nothing left becomes setlist.
  const struct {
    const char* name;
    QString in;
    QString out;
  } cases[] = {
      {"outer blanks go, inner ones stay", " a:b? ", "a_b_"},
      {"a longer name", "  My Set: vol? 2 ", "My Set_ vol_ 2"},
      {"each of the nine characters", "/\\:*?\"<>|", "_________"},
      {"only asterisks", "***", "___"},
      {"dots and other signs stay", "Live. #1 (re-edit)", "Live. #1 (re-edit)"},
      {"blanks only", "   ", "setlist"},
      {"line breaks and tabs only", "\n\t \r\n", "setlist"},
      {"empty", "", "setlist"},
      {"100 characters keep 80", QString(100, 'x'), QString(80, 'x')},
      {"a flag counts one", QString(79, 'a') + flag + "b", QString(79, 'a') + flag},
      {"a combined letter counts one", QString(79, 'a') + accented + "b", QString(79, 'a') + accented},
      {"the cut comes after trimming", " " + QString(79, 'a') + " b ", QString(79, 'a') + " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitizedFileName(c.in), c.out);
  }
}

TEST(MusicLibrary, RefsSplitAtTheFirstColonWhenBothSidesHoldText) {
  // A colon at either end splits nothing: the root is empty and the path is the whole ref, colon
  // included.
  const struct {
    QString ref, root, path;
  } cases[] = {
      {"Crate:Beats/a.wav", "Crate", "Beats/a.wav"},
      {"a:b:c", "a", "b:c"},
      {"Beats/a.wav", "", "Beats/a.wav"},
      {":x", "", ":x"},
      {"x:", "", "x:"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref.toStdString());
    EXPECT_EQ(splitSetItemRef(c.ref), std::pair(c.root, c.path));
  }
}

TEST(MusicLibrary, RelativePathsStayInsideTheirFolder) {
  const QString folder = scratch("confine") + "/F";
  QDir().mkpath(folder);
  // Doubled and trailing slashes are tidied, but a step of one or two dots, a leading slash, a
  // backslash or an empty path is refused rather than resolved. A colon is an ordinary character
  // here.
  const struct {
    QString path;
    std::optional<QString> expected;
  } cases[] = {
      {"a//b.wav", folder + "/a/b.wav"},
      {"sub/x.wav", folder + "/sub/x.wav"},
      {"a/", folder + "/a"},
      {"file:name.wav", folder + "/file:name.wav"},
      {"../x", std::nullopt},
      {"./x", std::nullopt},
      {"a/./b", std::nullopt},
      {"a/../../x", std::nullopt},
      {"..", std::nullopt},
      {"/x", std::nullopt},
      {"a\\b", std::nullopt},
      {"", std::nullopt},
  };
  // Three spellings of the same folder must give identical results.
  for (const QString& base : {folder, folder + "/", folder + "/./"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE((base + " + " + c.path).toStdString());
      EXPECT_EQ(childURLInFolder(base, c.path), c.expected);
    }
  }
}

TEST(MusicLibrary, AFilesPathInAFolderFollowsLinksAndExactNames) {
  const QString top = scratch("relative");
  const QString folder = top + "/Fold";
  const QString elsewhere = top + "/Elsewhere";
  touch(folder + "/sub/x.wav");
  touch(elsewhere + "/y.wav");
  touch(top + "/Folder2/z.wav");
  // The first argument is the target, the second the link. Without the links the cases below would
  // test plain missing paths, so the test stops if making one fails.
  ASSERT_TRUE(QFile::link(elsewhere, folder + "/away"));   // inside, pointing out
  ASSERT_TRUE(QFile::link(folder, top + "/alias"));        // outside, pointing in
  // Links are followed before comparing: Fold/away/y.wav is really Elsewhere/y.wav, so it is
  // outside Fold but inside Elsewhere. Folder2 begins with the same letters as Fold, so a plain
  // comparison of beginnings would wrongly accept it, and a match heeds upper and lower case.
  const struct {
    const char* name;
    QString file;
    QString in;
    std::optional<QString> expected;
  } cases[] = {
      {"the folder itself", folder, folder, std::nullopt},
      {"a file below it", folder + "/sub/x.wav", folder, "sub/x.wav"},
      {"a file not made yet", folder + "/sub/new.wav", folder, "sub/new.wav"},
      {"a standardised path", folder + "/sub/../sub//x.wav", folder + "/", "sub/x.wav"},
      {"a link inside pointing elsewhere", folder + "/away/y.wav", folder, std::nullopt},
      {"the link's target folder", folder + "/away/y.wav", elsewhere, "y.wav"},
      {"a link to the folder", top + "/alias/sub/x.wav", folder, "sub/x.wav"},
      {"a case difference", top + "/fold/sub/x.wav", folder, std::nullopt},
      {"a sibling with a longer name", top + "/Folder2/z.wav", folder, std::nullopt},
      {"the folder's parent", top, folder, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(relativePathInFolder(c.file, c.in), c.expected);
  }
}

}  // namespace music_library_test
