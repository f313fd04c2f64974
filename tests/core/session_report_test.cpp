/*
 * Composes reports from filled structs and compares the text, then writes one to disk from the
 * live statistics and reads it back. The composer tests depend on nothing but their input. The
 * last test goes through global counters and the slot for mixer facts, so it has to set these
 * before the input is gathered and clear them afterwards.
 */
#include "core/session_report.h"

#include "core/log_stats.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace session_report_test {
namespace {

TALVENSessionReportInput fixedInput() {
  TALVENSessionReportInput in;
  in.label = "stop";
  in.timestamp = "2026-03-01 12:00:05 +0000";
  in.duration_s = 62.6;
  in.mixer = {512, 37};
  in.poolRTStatus = "3/4";
  in.workgroupStates = {1, 1, -5, 0, -12};
  in.slowBlocks = 4;
  in.slowBlockMax_ms = 9;
  in.overBlocks = 1;
  in.renderGaps = 2;
  in.renderGapMax_ms = 31;
  in.ringSeams = 3;
  in.feedRuns = 4;
  in.feedMax_ms = 12.7;
  in.feedTotal_ms = 30.0;
  in.logLines = {"[a] one", "[b] two"};
  return in;
}

}  // namespace

TEST(SessionReport, FixedInputMatchesGoldenText) {
  // Times are rounded to whole numbers: 62.6 s prints as 63, and the feed average 30.0 / 4 = 7.5
  // ms as 8. Among the workgroup states, 1 counts as joined, a negative value is listed as an
  // error without its sign, and 0 is left out of the total, so five states give 2/4.
  const std::string golden =
      "talven session report  2026-03-01 12:00:05 +0000  [stop]\n"
      "duration    63 s\n"
      "buffer      512 frames\n"
      "voices      37 active / 65536 slots\n"
      "pool RT     3/4\n"
      "workgroup   2/4 joined errors: [5, 12]\n"
      "SLOW        4 blocks, max 9 ms\n"
      "OVER        1 blocks\n"
      "GAP         2, max 31 ms\n"
      "NAHT        3 Ring-Naehte mit Luecke/Ueberlappung\n"
      "feed        4 runs, max 13 ms, avg 8 ms\n"
      "\n"
      "--- last 2 log lines ---\n"
      "[a] one\n"
      "[b] two\n";
  EXPECT_EQ(composeSessionReport(fixedInput()), golden);
}

TEST(SessionReport, EmptyStatisticsAndRing) {
  TALVENSessionReportInput in;
  in.label = "stop";
  in.timestamp = "T";
  in.poolRTStatus = "?";
  const std::string text = composeSessionReport(in);
  // Without states the error list is dropped as well, and without feed runs the average is 0
  // instead of a division by zero.
  EXPECT_NE(text.find("\nworkgroup   0/0 joined\n"), std::string::npos);
  EXPECT_NE(text.find("\nfeed        0 runs, max 0 ms, avg 0 ms\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n\n--- last 0 log lines ---\n\n"));
}

TEST(SessionReport, KeepsOnlyTheLast300Lines) {
  TALVENSessionReportInput in = fixedInput();
  in.logLines.clear();
  // One line more than the report keeps, so just the oldest falls out.
  for (int i = 1; i <= 301; ++i) in.logLines.push_back("line " + std::to_string(i));
  const std::string text = composeSessionReport(in);
  EXPECT_NE(text.find("--- last 300 log lines ---\nline 2\n"), std::string::npos);
  EXPECT_EQ(text.find("line 1\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("line 301\n"));
}

TEST(SessionReport, WritesIntoTheLogFolderAndLogsThePath) {
  LogCapture log;
  sessionReportMixerFacts.fill([] { return TALVENMixerReportFacts{1024, 5}; });
  resetStreamingStatistics();
  ringSeamCount = 7;

  // Reads the slot and the counters at this moment, which is why both are filled above.
  const auto path = writeSessionReport(currentSessionReportInput("stop"));
  // The cleanup comes before the first ASSERT, since a failed one returns at once and would leave
  // the slot and counters filled for later tests.
  sessionReportMixerFacts.clear();
  log.finish();
  resetStreamingStatistics();

  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->startsWith(testenv::scratchRoot() + "/data/talven/logs/talven_session_"));
  EXPECT_TRUE(path->endsWith(".txt"));
  QFile file(*path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  EXPECT_NE(text.find("\nbuffer      1024 frames\n"), std::string::npos);
  EXPECT_NE(text.find("\nNAHT        7 Ring"), std::string::npos);
  EXPECT_NE(text.find("\nduration    0 s\n"), std::string::npos);  // no session was open
  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with("[ℹ️ TALVEN] Sitzungsbericht: " + path->toStdString()));
}

}  // namespace session_report_test
