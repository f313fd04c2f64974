// A program killed at any moment of its autosave or save leaves whole files:
// the project folder restores (old or new files, never broken ones) and the
// package passes the zip tool's test.
#include "project/edit_project.h"
#include "support/float_wav.h"
#include "support/helper_child.h"
#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace interrupted_writes_test {

namespace fs = std::filesystem;

namespace {

// A detached project working in folder, restored from the files there.
std::unique_ptr<EditProject> restoredProject(const fs::path& folder) {
  auto p = std::make_unique<EditProject>(makeDetachedEditContext());
  p->resetProject(QString::fromStdString(folder.string()));
  testing::internal::CaptureStdout();  // the restore's own lines
  const bool restored = p->restoreSession();
  testing::internal::GetCapturedStdout();
  if (!restored) p.reset();
  return p;
}

constexpr const char* kFolder = "TALVEN_INTERRUPTED_FOLDER";
constexpr const char* kPackage = "TALVEN_INTERRUPTED_PACKAGE";

// The killed program, started by the test below as a fresh process (a fork of
// the test alone would inherit locks its other threads may hold): restores the
// folder, then edits, autosaves and saves until it is killed, printing "round"
// as each round starts. It ends by itself after a minute so a lost child cannot
// run on; returning at all is a failure.
TEST(InterruptedWritesChild, DISABLED_WritesUntilKilled) {
  const char* folder = std::getenv(kFolder);
  const char* package = std::getenv(kPackage);
  ASSERT_TRUE(folder && package);
  // The rounds go to the test; the project's own lines would fill the pipe.
  const int rounds = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  ASSERT_TRUE(rounds >= 0 && null >= 0 && ::dup2(null, STDOUT_FILENO) >= 0);
  std::unique_ptr<EditProject> p = restoredProject(folder);
  ASSERT_TRUE(p && p->tracks().size() == 1);
  const QString target = QString::fromUtf8(package);
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (int round = 1; std::chrono::steady_clock::now() < end; ++round) {
    ASSERT_EQ(::write(rounds, "round\n", 6), 6);
    p->setTitle("autosaved " + std::to_string(round));
    p->markDirtyAndPush();
    p->autosave();
    p->setTitle("saved " + std::to_string(round));
    ASSERT_TRUE(p->savePackage(target));
  }
  FAIL() << "not killed within a minute";
}

// Removes the files a killed write left beside the package or in the project
// folder (temporary files of the pack and of the project files); true when there were any.
bool removeStrayFiles(const fs::path& package, const fs::path& folder) {
  const std::set<fs::path> expected = {package, folder / "manifest.json", folder / "spatial.json",
                                       folder / "tracks", folder / "tracks" / "a.wav"};
  std::vector<fs::path> strays;
  for (const fs::path& dir : {package.parent_path(), folder, folder / "tracks"})
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      if (!expected.contains(e.path())) strays.push_back(e.path());
  for (const fs::path& stray : strays) fs::remove_all(stray);
  return !strays.empty();
}

TEST(InterruptedWrites, KilledAutosaveOrSaveLeavesWholeFiles) {
  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  const fs::path root = testenv::scratchFolder("interrupted");
  const fs::path folder = root / "project";
  const fs::path package = root / "package" / "song.tlv";
  fs::create_directories(package.parent_path());
  setenv(kFolder, folder.c_str(), 1);
  setenv(kPackage, package.c_str(), 1);
  {
    EditProject original(makeDetachedEditContext());
    original.resetProject(QString::fromStdString(folder.string()));
    // Long enough audio that a kill often falls inside the packing.
    testenv::writeFloatWav(folder / "tracks" / "a.wav", {std::vector<float>(480000, 0.25f)});
    EditTrack t;
    t.name = "A";
    t.filename = "a.wav";
    t.duration = 10;
    original.setTracks({t});
    original.setTitle("first");
    ASSERT_TRUE(original.savePackage(QString::fromStdString(package.string())));
  }

  std::mt19937 random(20261214);  // fixed: a failing run repeats
  std::uniform_real_distribution<double> share(0, 1);
  int interrupted = 0;
  for (int run = 0; run < 100; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    testenv::HelperChild child("InterruptedWritesChild.DISABLED_WritesUntilKilled");
    ASSERT_TRUE(child.started());
    // The kill falls at a random point of the second round, whatever the
    // machine's speed: the first round's length sets the range.
    bool running = child.waitForLine("round");
    const auto roundStart = std::chrono::steady_clock::now();
    running = running && child.waitForLine("round");
    if (running) std::this_thread::sleep_for((std::chrono::steady_clock::now() - roundStart) * share(random));
    child.kill();
    const int status = child.wait();
    ASSERT_TRUE(running) << "the child did not restore the project or write (status " << status << ")";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    const std::unique_ptr<EditProject> restored = restoredProject(folder);
    ASSERT_TRUE(restored) << "the project folder does not restore";
    EXPECT_EQ(restored->tracks().size(), 1u);
    std::string listing;
    testenv::run("unzip -t '" + package.string() + "'", &listing);
    ASSERT_NE(listing.find("No errors detected"), std::string::npos) << listing;
    interrupted += removeStrayFiles(package, folder);
  }
  // The kills did fall inside writes, or the runs above proved nothing.
  EXPECT_GT(interrupted, 0);
}

}  // namespace

}  // namespace interrupted_writes_test
