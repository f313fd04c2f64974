#include "core/log.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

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
