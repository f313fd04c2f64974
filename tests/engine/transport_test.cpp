// The engine's transport time: seeking within the package and the loop
// window, and stopping.
#include "engine_fixture.h"

#include <cmath>

namespace enginetest::transport_test {
namespace {

using TransportTest = EngineTest;

// A seek first drops non-finite targets to 0, so infinity does not clamp to the package's end.
// With the player loop on, a target in the last 50 ms wraps to the loop's start: 59.96 lies past
// 59.95 and gives 0, while 59.9 stays. The timeline window counts only when both switches are on,
// and then 19.97 in a 10 to 20 window gives 10.
TEST_F(TransportTest, SeekClampsToThePackageAndTheLoopWindow) {
  struct Case {
    const char* name;
    double duration;
    bool playerLoop, timelineLoop;
    double loopStart, loopEnd;
    double target, expected;
  };
  const Case cases[] = {
      {"before the start", 60, false, false, 0, 0, -3, 0},
      {"beyond the end", 60, false, false, 0, 0, 75, 60},
      {"loop range ignored without the loop switch", 60, false, true, 10, 20, 5, 5},
      {"loop: last 50 ms go to the start", 60, true, false, 0, 0, 59.96, 0},
      {"loop: the end itself", 60, true, false, 0, 0, 60, 0},
      {"loop: just before the last 50 ms", 60, true, false, 0, 0, 59.9, 59.9},
      {"timeline loop: before the window", 60, true, true, 10, 20, 5, 10},
      {"timeline loop: within 50 ms of its end", 60, true, true, 10, 20, 19.97, 10},
      {"timeline loop: inside", 60, true, true, 10, 20, 15, 15},
      {"no package", 0, false, false, 0, 0, 12.5, 0},
      {"not a number", 60, false, false, 0, 0, std::nan(""), 0},
      {"infinite", 60, false, false, 0, 0, HUGE_VAL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transportDuration = c.duration;
    playerLoopOn = c.playerLoop;
    timelineLoopOn = c.timelineLoop;
    timelineLoopStart = c.loopStart;
    timelineLoopEnd = c.loopEnd;
    std::vector<std::pair<double, double>> reports;
    // Filled again for each case because the lambda refers to that case's own reports vector,
    // which is gone when the iteration ends.
    onTimeUpdate.fill([&](double t, double p) { reports.emplace_back(t, p); });
    engine().seek(c.target);
    EXPECT_DOUBLE_EQ(transportTime.load(), c.expected);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_DOUBLE_EQ(reports[0].first, c.expected);
    // The second value is the fraction of the package played, 15 / 60 = 0.25 for instance, and 0
    // without a package, where the division would have no meaning.
    EXPECT_DOUBLE_EQ(reports[0].second, c.duration > 0 ? c.expected / c.duration : 0.0);
  }
}

TEST_F(TransportTest, SeekLogsTheShortestDecimal) {
  transportDuration = 60;
  for (const auto& [target, text] : std::vector<std::pair<double, std::string>>{{12.5, "Seek to: 12.5"},
                                                                                {0, "Seek to: 0.0"},
                                                                                {30, "Seek to: 30.0"},
                                                                                {0.1, "Seek to: 0.1"}}) {
    // Without this the lines of earlier targets would still be counted, and front() would return
    // the first of them.
    log.clear();
    engine().seek(target);
    EXPECT_EQ(logLinesWith("Seek to: ").size(), 1u);
    EXPECT_TRUE(logLinesWith("Seek to: ").front().ends_with(text)) << text;
  }
}

TEST_F(TransportTest, LoopWindowEnd) {
  struct Case {
    bool timelineLoop;
    double start, end, duration, expected;
  };
  // A window end of 0 means the package's end, and so does an end beyond it, 90 of 60. An end
  // before the start gives a sliver of 10 ms, 30 to 30.01. With a duration of 0 there is nothing
  // to clamp to, so 20 stays.
  for (const Case& c : {Case{true, 10, 0, 60, 60}, Case{true, 30, 20, 60, 30.01}, Case{false, 30, 20, 60, 60},
                        Case{true, 10, 20, 60, 20}, Case{true, 10, 90, 60, 60}, Case{true, 10, 20, 0, 20}}) {
    timelineLoopOn = c.timelineLoop;
    timelineLoopStart = c.start;
    timelineLoopEnd = c.end;
    transportDuration = c.duration;
    EXPECT_DOUBLE_EQ(loopWindowEnd(), c.expected) << c.start << " " << c.end << " " << c.duration;
  }
}

TEST_F(TransportTest, StopReportsEveryTimeButChangesTheStateOnce) {
  // Starting from a state other than stopped makes the first stop a real change; the second finds
  // the engine already stopped and reports no state.
  engineState = TALVENState::loading;
  transportTime = 42;
  int states = 0, times = 0, levels = 0;
  onStateChange.fill([&](TALVENState s) {
    EXPECT_EQ(s, TALVENState::stopped);
    ++states;
  });
  onTimeUpdate.fill([&](double t, double p) {
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(p, 0.0);
    ++times;
  });
  // An empty list, not a list of zeros, is what tells listeners that there are no speaker levels
  // now.
  onSpeakerLevels.fill([&](const std::vector<float>& l) {
    EXPECT_TRUE(l.empty());
    ++levels;
  });
  engine().stop();
  engine().stop();
  EXPECT_EQ(states, 1);
  // Time and levels are sent on both calls, so a listener is reset to zero even if the engine was
  // already stopped.
  EXPECT_EQ(times, 2);
  EXPECT_EQ(levels, 2);
  EXPECT_EQ(transportTime.load(), 0.0);
  EXPECT_EQ(logLinesWith("Stop").size(), 2u);
}

}  // namespace
}  // namespace enginetest::transport_test
