/*
 * Checks the calculations behind the transport's display and controls, without opening a window or
 * an audio device. Most tests walk a table of inputs and expected results, chosen at the limits
 * where a rule changes: clamps, colour thresholds, rounding and values that are not numbers. The
 * tests share no changing state, so they can run in any order.
 */
#include "transport/status_rules.h"
#include "transport/transport_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace transport_rules_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A negative scrub means that none is active. The playhead counts frames at 48000 per second, and
// while playing, the time since the anchor is added, held between 0 and 0.1 s: 48000 frames with
// 10.02 - 10.0 give 1.02, and with 13.0 - 10.0 only 1.1.
TEST(TransportRules, ShownTime) {
  struct Case {
    const char* what;
    double scrub;
    int64_t playhead;
    bool playing;
    double anchor, now, expected;
  } cases[] = {
      {"scrub wins", 2.5, 48000, true, 10.0, 10.05, 2.5},
      {"scrub at zero wins", 0.0, 48000, false, 0, 0, 0.0},
      {"stopped shows the playhead", -1, 96000, false, 10.0, 99.0, 2.0},
      {"between render blocks", -1, 48000, true, 10.0, 10.02, 1.02},
      {"render thread stalled: 0.1 s ahead at most", -1, 48000, true, 10.0, 13.0, 1.1},
      {"clock behind the stamp", -1, 48000, true, 10.0, 9.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(transportShownTime(c.scrub, c.playhead, c.playing, c.anchor, c.now), c.expected, 1e-12);
  }
}

TEST(TransportRules, ScrubBar) {
  // The small minimum keeps the duration usable as a divisor.
  EXPECT_DOUBLE_EQ(scrubDuration(0), 0.001);  // no content
  EXPECT_DOUBLE_EQ(scrubDuration(480000), 10.0);
  struct Case {
    double t, d, f;
  } fractions[] = {{0.5, 0.001, 1.0}, {-1, 10, 0}, {5, 10, 0.5}, {nan, 10, 0}, {0, 0, 0}};
  // Fractions are held between 0 and 1, so 0.5 / 0.001 = 500 becomes 1; a time that is not a
  // number gives 0.
  for (const Case& c : fractions) EXPECT_DOUBLE_EQ(scrubFraction(c.t, c.d), c.f) << c.t << " / " << c.d;
  // Releases at and beyond both edges.
  EXPECT_DOUBLE_EQ(scrubTimeAt(-30, 300, 12.0), 0.0);
  EXPECT_DOUBLE_EQ(scrubTimeAt(0, 300, 12.0), 0.0);
  EXPECT_DOUBLE_EQ(scrubTimeAt(300, 300, 12.0), 12.0);
  EXPECT_DOUBLE_EQ(scrubTimeAt(450, 300, 12.0), 12.0);
  EXPECT_DOUBLE_EQ(scrubTimeAt(75, 300, 12.0), 3.0);
  EXPECT_DOUBLE_EQ(scrubTimeAt(5, 0, 12.0), 12.0);  // 5 / 0 is +inf, clamped to the end
  EXPECT_DOUBLE_EQ(scrubTimeAt(0, 0, 12.0), 0.0);   // 0 / 0 is not a number
  // 1.99999 * 48000 is 95999.52.
  EXPECT_EQ(scrubSeekFrame(1.99999), 95999);        // truncated, not rounded
  EXPECT_EQ(scrubSeekFrame(12.0), 576000);
}

// The limits 0.6 and 0.9 still belong to the lower colour, and the fill is held between 0 and 1.
// The expected fills are float literals because the comparison is exact and 0.6f widened to double
// differs from 0.6.
TEST(TransportRules, PeakMeter) {
  struct Case {
    float p;
    MeterTone tone;
    double fill;
  } cases[] = {
      {0.6f, MeterTone::green, 0.6f},      {0.9f, MeterTone::yellow, 0.9f},
      {0.9001f, MeterTone::red, 0.9001f},  {1.0f, MeterTone::red, 1.0},
      {3.0f, MeterTone::red, 1.0},         {std::nanf(""), MeterTone::green, 0.0},
      {-0.5f, MeterTone::green, 0.0},      {0.0f, MeterTone::green, 0.0},
      {0.61f, MeterTone::yellow, 0.61f},
  };
  for (const Case& c : cases) EXPECT_EQ(peakMeterReading(c.p), (PeakMeterReading{c.tone, c.fill})) << c.p;
}

// At -70 and below a dash stands for the value, while -69.96 is still a reading that rounds to
// "-70.0". The integrated value is green strictly between -15 and -13; both tones turn orange only
// above -9.
TEST(StatusRules, Loudness) {
  struct Case {
    float lufs;
    const char* text;
    LoudnessTone tone, integrated;
  } cases[] = {
      {-70.0f, "\u2013", LoudnessTone::plain, LoudnessTone::plain},
      {-80.0f, "\u2013", LoudnessTone::plain, LoudnessTone::plain},
      {-69.96f, "-70.0", LoudnessTone::plain, LoudnessTone::plain},
      {-14.0f, "-14.0", LoudnessTone::plain, LoudnessTone::green},
      {-14.9f, "-14.9", LoudnessTone::plain, LoudnessTone::green},
      {-13.1f, "-13.1", LoudnessTone::plain, LoudnessTone::green},
      {-15.0f, "-15.0", LoudnessTone::plain, LoudnessTone::plain},
      {-13.0f, "-13.0", LoudnessTone::plain, LoudnessTone::plain},
      {-8.9f, "-8.9", LoudnessTone::orange, LoudnessTone::orange},
      {-9.0f, "-9.0", LoudnessTone::plain, LoudnessTone::plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lufs);
    EXPECT_EQ(loudnessValueText(c.lufs), c.text);
    EXPECT_EQ(loudnessTone(c.lufs), c.tone);
    EXPECT_EQ(integratedLoudnessTone(c.lufs), c.integrated);
  }
}

TEST(StatusRules, MasterFader) {
  struct Case {
    float volume, faderDB;
    const char* text;
  } levels[] = {{1.0f, 0.0f, "0.0"}, {0.0f, -60.0f, "\u2212\u221E"}, {0.0001f, -60.0f, "\u2212\u221E"},
                {0.5f, -6.0206f, "-6.0"}};
  for (const Case& c : levels) {
    SCOPED_TRACE(c.volume);
    // The fader follows 20 * log10(volume), so 0.5 gives -6.0206. A volume of 0.0001 would be -80
    // dB and is held at the -60 floor, where the text shows minus infinity.
    EXPECT_NEAR(masterFaderDB(c.volume), c.faderDB, 1e-4);
    EXPECT_EQ(masterLevelText(false, c.volume), c.text);
    EXPECT_EQ(masterLevelText(true, c.volume), "MUTE");
  }
  EXPECT_EQ(masterFaderVolume(-60.0f), 0.0f);  // exactly silent
  EXPECT_EQ(masterFaderVolume(-75.0f), 0.0f);
  EXPECT_EQ(masterFaderVolume(0.0f), 1.0f);
  EXPECT_GT(masterFaderVolume(3.0f), 1.0f);  // the volume setter clamps it to unity
  EXPECT_NEAR(masterFaderVolume(-6.0206f), 0.5f, 1e-5);
  // Just above the floor the curve still applies, 10^(-59.9 / 20), so the volume drops from about
  // 0.001 straight to 0 at -60.
  EXPECT_NEAR(masterFaderVolume(-59.9f), 0.0010115f, 1e-6);
}

TEST(StatusRules, DeviceEntryTitles) {
  EXPECT_EQ(deviceEntryTitle(true, "Dummy"), "\u2713 Dummy");
  EXPECT_EQ(deviceEntryTitle(false, "Dummy"), "   Dummy");
}

}  // namespace

}  // namespace transport_rules_test
