// The ruler's tick spacing, tick range and labels against worked examples.
#include "project/timecode.h"
#include "timeline/ruler/ruler_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ruler_rules_test {

using namespace timeline;

TEST(RulerRules, SpacingFollowsTheZoomAndTheLabelStyle) {
  const struct {
    double pxPerSec;
    bool smpte;
    int major, minor;
  } cases[] = {
      {40, false, 2, 1},        // 2 × 40 = 80 ≥ 64 while 1 × 40 < 64
      {40, true, 5, 1},         // 80 < 84
      {64, false, 1, 1},        // exactly the gap
      {6.4, false, 10, 2},
      {4, false, 30, 6},        // 15 × 4 = 60 < 64
      {5, false, 15, 3},
      {1, false, 120, 24},
      {0.05, false, 1800, 360},
      {0.01, false, 3600, 720},
      {0.001, true, 3600, 720},  // even 3600 s is narrower than the gap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pxPerSec << (c.smpte ? " smpte" : ""));
    const RulerTicks ticks = rulerTicks(c.pxPerSec, c.smpte, 60);
    EXPECT_EQ(ticks.major, c.major);
    EXPECT_EQ(ticks.minor, c.minor);
  }
}

TEST(RulerRules, TicksRunToTheRoundedUpLengthOfAtLeastTenSeconds) {
  const struct {
    double duration, pxPerSec;
    int last;
    size_t count;
  } cases[] = {
      {3.2, 64, 10, 11},   // minor 1: 0 … 10
      {12.5, 64, 13, 14},  // minor 1
      {12.5, 6.4, 12, 7},  // minor 2: 0, 2 … 12
      {0, 64, 10, 11},
      {std::numeric_limits<double>::quiet_NaN(), 64, 10, 11},
      {1e39, 64, 262144, 262145},  // no further than the widest content reaches
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    const std::vector<int> seconds = rulerTickSeconds(rulerTicks(c.pxPerSec, false, c.duration));
    ASSERT_EQ(seconds.size(), c.count);
    EXPECT_EQ(seconds.front(), 0);
    EXPECT_EQ(seconds.back(), c.last);
  }
}

TEST(RulerRules, LabelsLoopEndAndPlayhead) {
  const double offset = timecodeStartOffset;
  timecodeStartOffset = 0;
  EXPECT_EQ(rulerLabel(6000, false, 25), "100:00");
  EXPECT_EQ(rulerLabel(75, false, 25), "01:15");
  // Both styles count from the project's start, as the badge's clock does.
  timecodeStartOffset = 3600;
  EXPECT_EQ(rulerLabel(5, true, 25), "01:00:05:00");
  EXPECT_EQ(rulerLabel(75, false, 25), "61:15");
  timecodeStartOffset = offset;

  EXPECT_DOUBLE_EQ(loopDrawEnd(0, 30), 30);
  EXPECT_DOUBLE_EQ(loopDrawEnd(-1, 30), 30);
  EXPECT_DOUBLE_EQ(loopDrawEnd(4, 30), 4);
  EXPECT_FALSE(playheadShown(0));
  EXPECT_FALSE(playheadShown(std::nan("")));
  EXPECT_TRUE(playheadShown(0.01));
}

}  // namespace ruler_rules_test
