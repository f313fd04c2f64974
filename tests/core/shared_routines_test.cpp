/*
 * Table tests for small helpers without shared state: fade curves, two time formats and the copy
 * of one channel into a mono buffer. Beside ordinary values the tables hold the edges at which a
 * helper falls back, clamps or refuses.
 */
#include "core/shared_routines.h"

#include <cmath>
#include <gtest/gtest.h>

namespace shared_routines_test {

TEST(SharedRoutines, FadeCurves) {
  using enum TALVENFadeCurve;
  // Names are matched exactly, letter case included, and unknown ones fall back to linear.
  const std::pair<const char*, TALVENFadeCurve> names[] = {{"linear", linear}, {"exp", exp},   {"log", log},
                                                           {"scurve", scurve}, {"Exp", linear}, {"", linear},
                                                           {"sine", linear}};
  for (const auto& [name, curve] : names) EXPECT_EQ(fadeCurveNamed(name), curve) << name;

  // The values fit x² for exp, √x for log and x²(3 − 2x) for scurve: at 0.25 the last gives 0.0625
  // · 2.5 = 0.15625. A curve value outside the enumeration acts as linear.
  const struct {
    TALVENFadeCurve curve;
    float x, gain;
  } cases[] = {
      {linear, 0.25f, 0.25f}, {exp, 0.5f, 0.25f},   {log, 0.25f, 0.5f},
      {scurve, 0.5f, 0.5f},   {scurve, 0.25f, 0.15625f}, {scurve, 1.3f, 1.0f},
      {TALVENFadeCurve(7), 0.4f, 0.4f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(fadeCurveGain(c.curve, c.x), c.gain) << int(c.curve) << " " << c.x;
  // The ends are compared exactly, so a fade starts at true silence and ends at full level.
  for (const TALVENFadeCurve curve : {linear, exp, log, scurve}) {
    EXPECT_EQ(fadeCurveGain(curve, -0.2f), 0.0f) << int(curve);
    EXPECT_EQ(fadeCurveGain(curve, 1.0f), 1.0f) << int(curve);
  }
}

TEST(SharedRoutines, PaddedMinutesSeconds) {
  // Seconds are cut, not rounded, and minutes do not roll over into hours: 3725 = 62 · 60 + 5.
  const std::pair<double, const char*> cases[] = {
      {59.9, "00:59"}, {3725, "62:05"}, {0, "00:00"}, {600.99, "10:00"}, {NAN, "00:00"}, {INFINITY, "00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatPaddedMinutesSeconds(seconds), text) << seconds;
}

TEST(SharedRoutines, ClockMillis) {
  // Fractions of a millisecond are cut. The hour field appears from 3600000 on, without a leading
  // zero, and negative or non-finite input reads as zero.
  const std::pair<double, const char*> cases[] = {
      {0, "00:00.000"},
      {1234.9, "00:01.234"},
      {59999.999, "00:59.999"},
      {61005, "01:01.005"},
      {3599999, "59:59.999"},
      {3600000, "1:00:00.000"},
      {36061001, "10:01:01.001"},
      {-1500, "00:00.000"},
      {NAN, "00:00.000"},
      {INFINITY, "00:00.000"},
      {-INFINITY, "00:00.000"},
  };
  for (const auto& [milliseconds, text] : cases) EXPECT_EQ(formatClockMillis(milliseconds), text) << milliseconds;
}

TEST(SharedRoutines, MonoCopyOfOneChannel) {
  const TALVENFloatBuffer stereo{44100, 3, {{1, 2, 3, 99}, {4, 5, 6}}};
  const auto right = monoBufferOfChannel(stereo, 1);
  ASSERT_TRUE(right.has_value());
  EXPECT_EQ(right->sampleRate, 44100);
  EXPECT_EQ(right->frameLength, 3);
  EXPECT_EQ(right->channels, (std::vector<std::vector<float>>{{4, 5, 6}}));
  EXPECT_EQ(monoBufferOfChannel(stereo, 0)->channels[0], (std::vector<float>{1, 2, 3}));  // frameLength, not capacity

  EXPECT_FALSE(monoBufferOfChannel(stereo, 2).has_value());
  EXPECT_FALSE(monoBufferOfChannel(stereo, -1).has_value());
  EXPECT_FALSE(monoBufferOfChannel(TALVENFloatBuffer{48000, 0, {}}, 0).has_value());
  // The buffer claims five frames but its channel holds two, so the copy is refused rather than
  // read past the end.
  EXPECT_FALSE(monoBufferOfChannel(TALVENFloatBuffer{48000, 5, {{1, 2}}}, 0).has_value());
}

}  // namespace shared_routines_test
