#include "project/pattern_params.h"

#include <gtest/gtest.h>

namespace pattern_params_test {

// Aggregate construction in table order lands each value in its own field.
TEST(PatternParams, DefaultsAndConstructionInTableOrder) {
  const PatternParams d;
  EXPECT_EQ(d, (PatternParams{0.7f, 0, 1, 3, 2, 0, 0, 0, 0, 0, 1, 1, 1}));

  const PatternParams p{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  const float got[] = {p.radius, p.height, p.dir,   p.a,     p.b,        p.offX,    p.offZ,
                       p.tiltX,  p.tiltY,  p.tiltZ, p.stretchX, p.stretchY, p.stretchZ};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(got[i], float(i + 1)) << i;
}

}  // namespace pattern_params_test
