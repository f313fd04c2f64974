// Folder listings of audio files and free file names.
#include "analysis/folder_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace folder_files_test {
namespace {

// Makes the parent folders first, since opening a QFile for writing does not create them. The file
// stays empty and closes when f goes out of scope. A failed ASSERT_TRUE leaves only this helper,
// and the calling test carries on.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FolderFiles, ListsAudioBySubfolder) {
  QTemporaryDir dir;
  const QString root = dir.path();
  for (const char* name : {"a.WAV", "sub/x/b.flac", "notes.txt", ".hidden.wav", ".cache/c.wav", "sub/d.Aiff",
                           "folder.wav/inside.mp3"})
    touch(root + "/" + name);
  const auto files = listFolderFiles(root.toStdString() + "/");
  // Comparing as a set leaves the order of the listing open.
  std::set<std::pair<std::string, std::string>> got(files.begin(), files.end());
  const std::string r = root.toStdString();
  // The second string is the folder relative to the root, empty for files directly in it.
  // Extensions match in any case, names and folders starting with a dot are left out, and a folder
  // called folder.wav is not listed itself although its content is.
  EXPECT_EQ(got, (std::set<std::pair<std::string, std::string>>{{r + "/a.WAV", ""},
                                                                 {r + "/sub/x/b.flac", "sub/x"},
                                                                 {r + "/sub/d.Aiff", "sub"},
                                                                 {r + "/folder.wav/inside.mp3", "folder.wav"}}));
  EXPECT_TRUE(listFolderFiles(r + "/missing").empty());
}

TEST(FolderFiles, UniqueNames) {
  QTemporaryDir dir;
  const std::string r = dir.path().toStdString();
  EXPECT_EQ(uniqueFileURL(r + "/take.wav"), r + "/take.wav");
  touch(dir.path() + "/take.wav");
  EXPECT_EQ(uniqueFileURL(r + "/take.wav"), r + "/take_2.wav");
  touch(dir.path() + "/take_2.wav");
  EXPECT_EQ(uniqueFileURL(r + "/take.wav"), r + "/take_3.wav");
  touch(dir.path() + "/take");
  // A name without an extension still gets the dot after its number.
  EXPECT_EQ(uniqueFileURL(r + "/take"), r + "/take_2.");
  // A dangling link holds its name too.
  QFile::link(dir.path() + "/nowhere", dir.path() + "/mix.wav");
  EXPECT_EQ(uniqueFileURL(r + "/mix.wav"), r + "/mix_2.wav");
}

}  // namespace

}  // namespace folder_files_test
