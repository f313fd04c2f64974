// A take survives the program's death: a helper process (this executable,
// running the disabled test below) records a ramp from the JACK test server
// and is killed with SIGKILL after its third header rewrite; sndfile-info,
// ffprobe and NumPy then read its file as it lies, at least as long as the
// rewrite said and equal to the ramp, with no repair step. The take runs in
// real time (a killed client must not leave the server freewheeling): where
// the server reported late cycles meanwhile, a period may be missing or
// repeated, and the file must then hold the ramp's own samples only.
#include "live/capture_devices.h"
#include "live/ripper_engine.h"
#include "rip_fixture.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rip_crash_test {

namespace {

constexpr const char* kFolderVariable = "TALVEN_RIP_CRASH_FOLDER";
constexpr size_t kRampFrames = 20 * 48'000;

}  // namespace

// The helper: runs only when the test below starts it, never in a plain run.
TEST(RipCrash, DISABLED_HelperRecordsTheRampUntilKilled) {
  const char* folder = std::getenv(kFolderVariable);
  ASSERT_TRUE(folder && std::getenv("TALVEN_JACK_SERVER"));
  // The parent holds the server for this test.
  setenv("JACK_DEFAULT_SERVER", std::getenv("TALVEN_JACK_SERVER"), 1);
  JackTonePlayer tone("ToneCrash", 1);
  ASSERT_TRUE(tone.ok());
  RipperEngine engine(TALVENCaptureDevices::shared());
  ASSERT_EQ(engine.start("crash", TALVENCaptureDevices::shared().idForClient("ToneCrash"), 1, {0}, folder, "crash",
                         false, 0, 48000),
            "");
  tone.play({riptest::ramp(kRampFrames, 0)});
  uint64_t told = 0;
  for (;;) {
    const uint64_t flushes = engine.counters().flushes.load();
    if (flushes != told) {
      told = flushes;
      std::printf("RIPFLUSH %llu %lld\n", static_cast<unsigned long long>(flushes),
                  static_cast<long long>(engine.counters().flushedFrames.load()));
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(RipCrash, AKilledTakeReadsWholeToItsLastHeaderRewrite) {
  ASSERT_TRUE(testenv::toolInstalled("sndfile-info"));
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string folder = testenv::scratchFolder("rip-crash");
  std::filesystem::remove(folder + "/crash_01.wav");
  setenv(kFolderVariable, folder.c_str(), 1);
  // Hears every late cycle of the server while the helper records.
  const JackTonePlayer lateWatch("LateWatch", 0);
  ASSERT_TRUE(lateWatch.ok());

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {"/proc/self/exe", "--gtest_filter=RipCrash.DISABLED_HelperRecordsTheRampUntilKilled",
                        "--gtest_also_run_disabled_tests", nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");
  long long flushed = -1;
  char line[256];
  while (std::fgets(line, sizeof line, lines)) {
    unsigned long long count = 0;
    long long frames = 0;
    if (std::sscanf(line, "RIPFLUSH %llu %lld", &count, &frames) == 2 && count >= 3) {
      ::kill(child, SIGKILL);
      flushed = frames;
      break;
    }
  }
  int status = 0;
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  std::fclose(lines);
  ASSERT_GT(flushed, 0) << "the helper never told its third rewrite";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  const std::string path = folder + "/crash_01.wav";
  std::string info;
  EXPECT_EQ(testenv::run("sndfile-info '" + path + "'", &info), 0) << info;
  EXPECT_NE(info.find("Frames      : "), std::string::npos) << info;
  EXPECT_EQ(riptest::probed(path), "pcm_s24le 48000 1 ");
  const std::vector<int32_t> samples = riptest::wav24Samples(path);
  ASSERT_GE(int64_t(samples.size()), flushed);
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  ASSERT_LT(first, samples.size()) << "the ramp never reached the file";
  if (lateWatch.lateCycles() == 0) {
    EXPECT_EQ(riptest::rampMismatch(samples, 0, samples.size() - first), "");
  } else {
    const auto foreign = std::find_if(samples.begin() + long(first), samples.end(), [](int32_t v) {
      return v % 128 != 0 || v / 128 < 1 || v / 128 > 60'000;
    });
    EXPECT_EQ(foreign, samples.end()) << "frame " << (foreign - samples.begin()) << " is no ramp sample";
  }
}

}  // namespace rip_crash_test
