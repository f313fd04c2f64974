/*
 * Checks number-to-text conversion from both sides: fixed values must give exact texts, and
 * generated ones must parse back to the same float or double, with each type sent through its own
 * overload.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace number_text_test {

TEST(NumberText, ShortestTextOfTheValueItself) {
  struct Case {
    double value;
    bool asFloat;
    const char* text;
  };
  const Case cases[] = {
      {6.0, false, "6.0"},
      {0.9952623f, true, "0.9952623"},
      {0.0, true, "0.0"},
      {-2.5, false, "-2.5"},
      {1e-05, false, "1e-05"},
      {100000.0, false, "1e+05"},
      {12.0, false, "12.0"},
      {0.8f, true, "0.8"},
      {std::numeric_limits<double>::infinity(), false, "inf"},
      {-std::numeric_limits<double>::infinity(), true, "-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A double holds a float exactly, so casting back restores it and picks the float overload;
    // 0.8f sent through as a double would need many more digits than 0.8.
    EXPECT_EQ(c.asFloat ? talvenShortestText(static_cast<float>(c.value)) : talvenShortestText(c.value), c.text);
  }
  EXPECT_EQ(talvenShortestText(std::numeric_limits<double>::quiet_NaN()), "nan");
}

// Whatever the value, the text reads back as the same float or double.
TEST(NumberText, ReadsBackAsTheSameValue) {
  std::mt19937 random(7);
  // Magnitudes stay between 1e-30 and 1e30, inside float's normal range, so the cast to float
  // neither overflows nor reaches zero.
  std::uniform_real_distribution<double> exponent(-30, 30);
  for (int i = 0; i < 2000; ++i) {
    const double d = std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
    const float f = static_cast<float>(d);
    const std::string dt = talvenShortestText(d), ft = talvenShortestText(f);
    // Zero is not among the generated values, so a failed parse, which leaves the target at 0,
    // shows up as a mismatch.
    double dBack = 0;
    float fBack = 0;
    std::from_chars(dt.data(), dt.data() + dt.size(), dBack);
    std::from_chars(ft.data(), ft.data() + ft.size(), fBack);
    EXPECT_EQ(dBack, d) << dt;
    EXPECT_EQ(fBack, f) << ft;
  }
}

}  // namespace number_text_test
