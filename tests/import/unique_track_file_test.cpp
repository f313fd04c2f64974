// File names of imported tracks: cleaning, numbering against the names given
// out (in any case) and against the files already in the folder.
#include "import/unique_track_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>

namespace unique_track_file_test {

namespace fs = std::filesystem;

namespace {

std::string freshFolder(const std::string& name) {
  const std::string path = testenv::scratchFolder("names/" + name);
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

TEST(TrackFileNames, CleanedNumberedAndCut) {
  const std::string dir = freshFolder("table");
  std::set<std::string> used;
  std::string longName = "a";  // 301 bytes: byte 200 falls inside an "é"
  for (int i = 0; i < 150; ++i) longName += "é";
  struct Case {
    std::string name;
    std::string file;
  };
  const Case cases[] = {
      {"Vox", "Vox.wav"},
      {"vox", "vox_2.wav"},  // the set ignores case, the file keeps it
      {"VOX", "VOX_3.wav"},
      {"a/b:c?", "a_b_c_.wav"},
      {"/\\:*?\"<>|", "_________.wav"},
      {"", "track.wav"},
      {"", "track_2.wav"},
      {"Line\nBreak\t\x7f", "Line_Break__.wav"},
      {"..hidden", "hidden.wav"},
      {"..", "track_3.wav"},  // nothing left after the dots
      {"Äpfel", "Äpfel.wav"},
      {"äpfel", "äpfel_2.wav"},  // case folded beyond ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(uniqueTrackFileURL(c.name, used, dir), dir + "/" + c.file) << c.name;

  const std::string cut = fs::path(uniqueTrackFileURL(longName, used, dir)).filename().string();
  EXPECT_EQ(cut.size(), 199u + 4u);  // "a" and 99 whole characters
  EXPECT_EQ(QString::fromStdString(cut).toStdString(), cut) << "valid UTF-8";
  EXPECT_EQ(cut.substr(0, 3), "aé");
  EXPECT_EQ(cut.substr(cut.size() - 6), "é.wav");
}

// A file already in the folder (a "use anyway" folder) keeps its name; a
// dangling link counts too.
TEST(TrackFileNames, FilesOnDiskCountAsUsed) {
  const std::string dir = freshFolder("disk");
  std::ofstream(dir + "/Vox.wav") << "keep";
  std::ofstream(dir + "/Vox_2.wav") << "keep";
  fs::create_symlink(dir + "/nowhere.wav", dir + "/Pad.wav");
  std::set<std::string> used;
  EXPECT_EQ(uniqueTrackFileURL("Vox", used, dir), dir + "/Vox_3.wav");
  EXPECT_EQ(uniqueTrackFileURL("vox", used, dir), dir + "/vox.wav");  // only the set ignores case
  EXPECT_EQ(uniqueTrackFileURL("Pad", used, dir), dir + "/Pad_2.wav");
  EXPECT_EQ(used, (std::set<std::string>{"vox_3", "vox", "pad_2"}));
}

}  // namespace

}  // namespace unique_track_file_test
