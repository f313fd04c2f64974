// The channel files of a recording: their listing in the file manager's order,
// staging into a project's tracks folder (a hard link, a copy across file
// systems, a file already in place) and what an in-place writer of the project
// does to the take behind a link.
#include "array_fixture.h"

#include "analysis/peak_safe.h"
#include "support/helper_child.h"
#include "support/log_capture.h"

#include <QFileInfo>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace staging_test {

namespace {

namespace fs = std::filesystem;
using arraytest::q;

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

std::string inode(const QString& path) { return testenv::commandOutput("stat -c %i '" + path.toStdString() + "'"); }

bool sameBytes(const QString& a, const QString& b) {
  return testenv::run("cmp -s '" + a.toStdString() + "' '" + b.toStdString() + "'") == 0;
}

}  // namespace

TEST(ArrayStaging, AudioFilesInTheFileManagersOrder) {
  const fs::path folder = testenv::scratchFolder("array_listing");
  for (const char* name : {"b_02.WAV", "a_10.wav", "a_2.wav", "notes.txt", ".hidden.wav", "cap.caf", "c.aif",
                           "d.AIFF", "more/inner.wav"})
    touch(folder / name);
  fs::create_directories(folder / "folder.wav");
  QStringList names;
  for (const QString& file : TALVENMicArray::audioFiles(q(folder.string()))) names << QFileInfo(file).fileName();
  EXPECT_EQ(names, (QStringList{"a_2.wav", "a_10.wav", "b_02.WAV", "c.aif", "cap.caf", "d.AIFF"}));
  EXPECT_TRUE(TALVENMicArray::audioFiles(q(folder.string()) + QStringLiteral("/missing")).isEmpty());
}

TEST(ArrayStaging, LinksIntoTracksAndKeepsFilesAlreadyThere) {
  const QString take = q(testenv::scratchFolder("array_take_link"));
  const QString project = q(testenv::scratchFolder("array_project_link"));
  const QStringList files = {q(arraytest::monoWav(take.toStdString() + "/ch_1.wav", 0.1)),
                             q(arraytest::monoWav(take.toStdString() + "/ch_2.wav", 0.1))};
  touch(fs::path(project.toStdString()) / "tracks" / "ch_2.wav");  // an old file in the way

  LogCapture log;
  const QStringList staged = TALVENMicArray::stageIntoTracks(files, project);
  ASSERT_EQ(staged, (QStringList{project + "/tracks/ch_1.wav", project + "/tracks/ch_2.wav"}));
  for (qsizetype i = 0; i < files.size(); ++i) EXPECT_EQ(inode(staged[i]), inode(files[i]));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "TALVENArray: 2 von 2 Dateien in tracks/ bereitgestellt"));

  // Staging the tracks folder itself takes the files as they are.
  EXPECT_EQ(TALVENMicArray::stageIntoTracks(staged, project), staged);
  EXPECT_EQ(inode(staged[0]), inode(files[0]));
}

TEST(ArrayStaging, CopiesAcrossFileSystemsAndLeavesOutWhatItCannotStage) {
  // /dev/shm is a memory file system; the scratch folder lies on the disk.
  ASSERT_NE(testenv::commandOutput("stat -c %d /dev/shm"),
            testenv::commandOutput("stat -c %d '" + testenv::scratchFolder("array_project_copy") + "'"));
  const fs::path take = fs::path("/dev/shm") / ("talven-array-take-" + std::to_string(getpid()));
  const QString project = q(testenv::scratchFolder("array_project_copy"));
  const QStringList files = {q(arraytest::monoWav((take / "ch_1.wav").string(), 0.2)),
                             q((take / "gone.wav").string()),
                             q(arraytest::monoWav((take / "ch_3.wav").string(), 0.2))};

  LogCapture log;
  const QStringList staged = TALVENMicArray::stageIntoTracks(files, project);
  EXPECT_EQ(staged, (QStringList{project + "/tracks/ch_1.wav", project + "/tracks/ch_3.wav"}));
  for (const qsizetype i : {0, 2}) {
    const QString target = project + "/tracks/" + QFileInfo(files[i]).fileName();
    EXPECT_TRUE(sameBytes(files[i], target));
    EXPECT_NE(inode(files[i]), inode(target));
  }
  EXPECT_FALSE(QFileInfo::exists(project + "/tracks/gone.wav"));
  EXPECT_EQ(log.startingWith("TALVENArray: Staging fehlgeschlagen: gone.wav — ").size(), 1u);
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "TALVENArray: 2 von 3 Dateien in tracks/ bereitgestellt"));
  fs::remove_all(take);
}

constexpr const char* kKilledTake = "TALVEN_ARRAY_KILLED_TAKE";
constexpr const char* kKilledProject = "TALVEN_ARRAY_KILLED_PROJECT";

// The helper: runs only when the test below starts it, never in a plain run.
// It stages the take and dies by SIGKILL half way through the copy.
TEST(ArrayStagingKilled, DISABLED_HelperDiesHalfWayThroughTheCopy) {
  const char* take = std::getenv(kKilledTake);
  const char* project = std::getenv(kKilledProject);
  ASSERT_TRUE(take && project);
  ASSERT_TRUE(testenv::dieBySigkillPastFileSize(fs::file_size(take) / 2));
  TALVENMicArray::stageIntoTracks({q(take)}, q(project));
  ::_exit(3);
}

// A program killed while it copies a take across file systems leaves no track
// under the channel's name (a cut copy there would pass for the recording);
// staging again copies the whole file.
TEST(ArrayStagingKilled, AKilledCopyLeavesNoTrackUnderTheChannelsName) {
  const fs::path take = fs::path("/dev/shm") / ("talven-array-killed-" + std::to_string(getpid()));
  const QString file = q(arraytest::monoWav((take / "ch_1.wav").string(), 10));
  const QString project = q(testenv::scratchFolder("array_project_killed"));
  setenv(kKilledTake, file.toStdString().c_str(), 1);
  setenv(kKilledProject, project.toStdString().c_str(), 1);
  ASSERT_TRUE(testenv::runKilledHelper("ArrayStagingKilled.DISABLED_HelperDiesHalfWayThroughTheCopy"));
  EXPECT_FALSE(QFileInfo::exists(project + "/tracks/ch_1.wav"));

  EXPECT_EQ(TALVENMicArray::stageIntoTracks({file}, project), QStringList{project + "/tracks/ch_1.wav"});
  EXPECT_TRUE(sameBytes(file, project + "/tracks/ch_1.wav"));
  fs::remove_all(take);
}

TEST(ArrayStaging, LoweringAStagedTrackLeavesTheTakeAsItWas) {
  // The track and the take share one file after linking: a writer that
  // rewrote the track in place would change the recording too.
  const QString take = q(testenv::scratchFolder("array_take_safe"));
  const QString project = q(testenv::scratchFolder("array_project_safe"));
  const QString file = q(arraytest::monoWav(take.toStdString() + "/loud.wav", 0.5, 0.99f));
  ASSERT_EQ(testenv::run("cp '" + file.toStdString() + "' '" + file.toStdString() + ".orig'"), 0);
  const QStringList staged = TALVENMicArray::stageIntoTracks({file}, project);
  ASSERT_EQ(staged.size(), 1);
  ASSERT_EQ(inode(staged[0]), inode(file));

  EXPECT_LT(peakSafe(staged[0].toStdString(), -6), 0);  // the track was lowered
  EXPECT_FALSE(sameBytes(staged[0], file));
  EXPECT_TRUE(sameBytes(file, file + ".orig"));
}

}  // namespace staging_test
