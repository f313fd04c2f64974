#include "core/log.h"

#include "core/log_output.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace log_test {

TEST(Log, SwitchAndLevelFilter) {
  {
    LogCapture log(TALVENLogLevel::all);
    logEnabled = false;  // the switch alone drops even the widest level
    talvenLog(TALVENLogLevel::error, "dropped");
    EXPECT_TRUE(log.lines().empty());
  }
  LogCapture log(TALVENLogLevel::warning);
  for (int raw = 0; raw <= 5; ++raw) talvenLog(static_cast<TALVENLogLevel>(raw), "level " + std::to_string(raw));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("] [❌ TALVEN ERROR] level 1"), std::string::npos);
  EXPECT_NE(lines[1].find("] [⚠️ TALVEN WARNING] level 2"), std::string::npos);
  // "[YYYY-MM-DD HH:MM:SS +0000] "
  EXPECT_EQ(lines[1].substr(20, 8), " +0000] ");
}

TEST(Log, RingTrimsToNewest501) {
  LogCapture log;
  for (int i = 1; i <= 1001; ++i) talvenLog(TALVENLogLevel::info, std::to_string(i));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 501u);
  EXPECT_TRUE(lines.front().ends_with("] 501"));
  EXPECT_TRUE(lines.back().ends_with("] 1001"));
}

// Quiet, the terminal shows warnings and errors only, while the log file keeps
// every line the level lets through, in their order; a file that cannot be
// made is refused and writes nothing.
TEST(Log, AQuietTerminalAndAFileThatKeepsEveryLine) {
  const std::string file = testenv::scratchFolder("log-file") + "/logs/studio.log";
  std::filesystem::remove(file);
  ASSERT_TRUE(talvenSetLogFile(file));
  talvenSetLogQuiet(true);
  std::string shown;
  {
    LogCapture log(TALVENLogLevel::debug);
    ::testing::internal::GetCapturedStdout();  // the capture's own, restarted to read it here
    ::testing::internal::CaptureStdout();
    for (const TALVENLogLevel level : {TALVENLogLevel::error, TALVENLogLevel::warning, TALVENLogLevel::info,
                                       TALVENLogLevel::debug, TALVENLogLevel::all})
      talvenLog(level, "level " + std::to_string(rawValue(level)));
    shown = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();  // handed back to the capture
  }
  talvenSetLogQuiet(false);
  EXPECT_FALSE(talvenSetLogFile("/proc/no-such-folder/studio.log"));
  talvenLog(TALVENLogLevel::error, "after the file");

  const auto levelsIn = [](const std::string& text) {
    std::vector<std::string> found;
    for (const char* level : {"level 1", "level 2", "level 3", "level 4", "level 5"})
      if (text.find(level) != std::string::npos) found.push_back(level);
    return found;
  };
  EXPECT_EQ(levelsIn(shown), (std::vector<std::string>{"level 1", "level 2"}));
  std::ifstream in(file);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(levelsIn(kept), (std::vector<std::string>{"level 1", "level 2", "level 3", "level 4"}));
  EXPECT_LT(kept.find("level 3"), kept.find("level 4"));
  EXPECT_EQ(kept.find("after the file"), std::string::npos);
}

}  // namespace log_test
