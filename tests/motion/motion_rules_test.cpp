/*
 * Checks the number rules of motion with tables of inputs and expected results: the loop length a
 * trimmed clip gives, the rounding and limits of tempo and loop values, and the values a reset
 * puts back.
 */
#include "motion/motion_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace motion_rules_test {

TEST(MotionRules, ClipLoopSeconds) {
  struct Case {
    double duration, trimStart, trimEnd;
    std::optional<double> loop;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The loop is the duration less both trims: 30 - 2 - 20 = 18. About 0.05 left gives no loop
  // while 0.06 still does; a trim past the end or a NaN duration gives none either.
  const Case cases[] = {{30, 2, 0, 28},           {30, 2, 20, 18},   {30, 0, 0, 30},
                        {2.05, 2, 0, std::nullopt}, {2.06, 2, 0, 2.06 - 2}, {0, 0, 0, std::nullopt},
                        {10, 12, 0, std::nullopt}, {nan, 0, 0, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duration << " " << c.trimStart << " " << c.trimEnd);
    EXPECT_EQ(clipLoopSeconds(c.duration, c.trimStart, c.trimEnd), c.loop);
  }
}

TEST(MotionRules, StoredTempoValues) {
  const std::pair<double, double> own[] = {{97.6, 98}, {97.4, 97}, {10, 40}, {300, 240}, {120, 120}};
  for (auto [value, stored] : own) EXPECT_EQ(storedOwnBPM(value), stored) << value;
  // Rounded to tenths and held between 0.5 and 600: 3.14 becomes 3.1, 0.2 becomes 0.5 and 900
  // becomes 600.
  const std::pair<double, double> seconds[] = {{3.14, 3.1}, {3.15, 3.2}, {0.2, 0.5}, {900, 600}, {4, 4}};
  for (auto [value, stored] : seconds) EXPECT_DOUBLE_EQ(storedLoopSeconds(value), stored) << value;
  const std::pair<double, int> stage[] = {{127.6, 128}, {127.4, 127}, {120, 120}};
  for (auto [value, shown] : stage) EXPECT_EQ(shownStageBPM(value), shown) << value;
}

TEST(MotionRules, ResetIsTheCircleOfFourBeats) {
  EXPECT_EQ(MotionReset::patternID, "circle");
  EXPECT_EQ(MotionReset::beats, 4);
  const PatternParams& p = MotionReset::params;
  const float expected[] = {0.7f, 0, 1, 3, 2, 0, 0, 0, 0, 0, 1, 1, 1};
  const float actual[] = {p.radius, p.height, p.dir,   p.a,     p.b,        p.offX,     p.offZ,
                          p.tiltX,  p.tiltY,  p.tiltZ, p.stretchX, p.stretchY, p.stretchZ};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << i;
}

}  // namespace motion_rules_test
