// A program killed at any moment of its autosave or save leaves whole files:
// the project folder restores (old or new files, never broken ones) and the
// package passes the zip tool's test.
#include "project/edit_project.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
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

// The killed program, in a forked child: restores the folder, then edits,
// autosaves and saves until it is killed, writing a byte to rounds as each round
// starts. Never returns; it ends by itself after a minute so a lost child cannot
// run on.
[[noreturn]] void writeUntilKilled(const fs::path& folder, const fs::path& package, int rounds) {
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  std::unique_ptr<EditProject> p = restoredProject(folder);
  if (!p || p->tracks().size() != 1) ::_exit(3);
  const QString target = QString::fromStdString(package.string());
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (int round = 1; std::chrono::steady_clock::now() < end; ++round) {
    if (::write(rounds, "r", 1) != 1) ::_exit(4);
    p->setTitle("autosaved " + std::to_string(round));
    p->markDirtyAndPush();
    p->autosave();
    p->setTitle("saved " + std::to_string(round));
    if (!p->savePackage(target)) ::_exit(5);
  }
  ::_exit(0);
}

// Waits up to 30 s for the child's next round; false when it does not come.
bool nextRound(int rounds) {
  pollfd started{rounds, POLLIN, 0};
  char byte = 0;
  return ::poll(&started, 1, 30000) == 1 && (started.revents & POLLIN) && ::read(rounds, &byte, 1) == 1;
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
    int rounds[2];
    ASSERT_EQ(::pipe2(rounds, O_CLOEXEC), 0);
    std::fflush(nullptr);  // the child must not write the parent's buffered output again
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) writeUntilKilled(folder, package, rounds[1]);
    ::close(rounds[1]);
    // The kill falls at a random point of the second round, whatever the
    // machine's speed: the first round's length sets the range.
    bool running = nextRound(rounds[0]);
    const auto roundStart = std::chrono::steady_clock::now();
    running = running && nextRound(rounds[0]);
    if (running) std::this_thread::sleep_for((std::chrono::steady_clock::now() - roundStart) * share(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(rounds[0]);  // only now: a closed pipe would end the child with another signal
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
