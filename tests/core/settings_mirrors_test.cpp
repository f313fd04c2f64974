/*
 * Runs setting texts through the number parsers and the ball size scale; text that is not a number
 * gives an empty optional from the former and the neutral scale 1 from the latter.
 */
#include "core/settings_mirrors.h"

#include <gtest/gtest.h>

namespace settings_mirrors_test {

TEST(SettingsConversions, WholeTextNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<int64_t> integer;
    std::optional<uint32_t> unsigned32;
    std::optional<double> real;
  };
  // 4294967295 is the largest 32-bit unsigned value, so one more fits the other two types only.
  // 9223372036854775808 is 2^63, one past the signed 64-bit range, and is left to the real parser.
  const Case cases[] = {
      {"", {}, {}, {}},
      {"256", 256, 256u, 256.0},
      {"-5", -5, {}, -5.0},
      {"+12", 12, 12u, 12.0},
      {" 12", {}, {}, {}},
      {"12 ", {}, {}, {}},
      {"2048x", {}, {}, {}},
      {"abc", {}, {}, {}},
      {"+-3", {}, {}, {}},
      {"4294967295", 4294967295, 4294967295u, 4294967295.0},
      {"4294967296", 4294967296, {}, 4294967296.0},
      {"9223372036854775808", {}, {}, 9223372036854775808.0},
      {"0.6", {}, {}, 0.6},
      {"-14.5", {}, {}, -14.5},
      {"1e2", {}, {}, 100.0},
      {"inf", {}, {}, {}},
      {"nan", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseSettingInteger(c.text), c.integer);
    EXPECT_EQ(parseSettingUInt32(c.text), c.unsigned32);
    EXPECT_EQ(parseSettingReal(c.text), c.real);
  }
}

TEST(SettingsConversions, BallSizeScale) {
  // The scale is (n + 1) / 6 with n held between 0 and 9: "8" gives 9/6 = 1.5, "42" counts as 9
  // and "-1" as 0.
  const std::pair<const char*, float> cases[] = {
      {"0", 1.0f / 6}, {"4", 5.0f / 6}, {"5", 1.0f}, {"8", 1.5f}, {"9", 10.0f / 6},
      {"42", 10.0f / 6}, {"-1", 1.0f / 6}, {"x", 1.0f}, {"", 1.0f},
  };
  for (const auto& [text, scale] : cases) {
    SCOPED_TRACE(text);
    EXPECT_FLOAT_EQ(ballSizeScale(text), scale);
  }
}

}  // namespace settings_mirrors_test
