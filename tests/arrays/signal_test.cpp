// Telling signal channels of a recording from idle, dead and clipping ones,
// and snapping the rotation angles.
#include "arrays/array_colors.h"
#include "arrays/mic_array.h"
#include "arrays/zylia.h"

#include "app/theme_manager.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

namespace signal_test {

// Covers the path from measured levels to what a channel row shows. splitSignalIdle looks at the
// recording as a whole and gives one flag per channel; the channelState calls turn that flag and
// the channel's own peak into a text, a colour and a symbol. Angle snapping stands apart and
// shares no state with them.
TEST(ArraySignal, IdleChannelsLieBelowTheFirstWidestGapOfTwelveDecibels) {
  struct Row {
    std::vector<float> levels;
    std::vector<bool> signal;
    const char* logged;  // the split's log line, or none
  };
  // Dead channels are set aside before the gaps are measured. In the first row -120 would
  // otherwise make the widest gap, 49 dB below -71; without it the widest is 39 dB, between -31
  // and -70. The logged level is the loudest idle one. A gap of exactly 12 dB is enough, 11.9 is
  // not.
  const Row rows[] = {
      {{-120, -30, -31, -70, -71}, {false, true, true, false, false},
       "TALVENArray: Signal/Leerlauf getrennt bei -70.0 dB (Luecke 39.0 dB)"},
      {{-20, -22, -34}, {true, true, false}, "TALVENArray: Signal/Leerlauf getrennt bei -34.0 dB (Luecke 12.0 dB)"},
      {{-20, -22, -33.9f}, {true, true, true}, nullptr},
      {{-20, -70}, {true, true}, nullptr},  // two signal channels are never split
      {{-90, -95, -10, -10.5f, -60}, {false, false, true, true, false},
       "TALVENArray: Signal/Leerlauf getrennt bei -60.0 dB (Luecke 49.5 dB)"},
      // Two equal widest gaps: the lower pair parts them.
      {{-10, -30, -50}, {true, true, false}, "TALVENArray: Signal/Leerlauf getrennt bei -50.0 dB (Luecke 20.0 dB)"},
      {{}, {}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.levels));
    LogCapture log;
    // The flags stand in the order of the input, not of the sorted levels.
    EXPECT_EQ(TALVENMicArray::splitSignalIdle(row.levels), row.signal);
    const auto lines = log.startingWith("TALVENArray: Signal/Leerlauf");
    if (row.logged) {
      EXPECT_TRUE(log.has(TALVENLogLevel::info, row.logged));
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(ArraySignal, ChannelStatesByPeakAndSignal) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  // Sets the peak alone; the other features keep their defaults.
  const auto features = [](float peakDB) {
    TLVStemFeatures f;
    f.peakDB = peakDB;
    return f;
  };
  struct Row {
    float peakDB;
    bool signal;
    const char* key;
    QColor colour;
    const char* symbol;
  };
  // The order of the checks shows here: a peak of -90 or less is dead even with the signal flag,
  // then a missing flag means idle even at -0.1, and only then does the peak choose between
  // clipping and fine. As a double, -0.1f lies just below -0.1, so the limit has to be compared in
  // float.
  const Row rows[] = {
      {-90, true, "arr_sig_dead", themeColor(QStringLiteral("textDim")), "speaker.slash"},
      {-120, false, "arr_sig_dead", themeColor(QStringLiteral("textDim")), "speaker.slash"},
      {-0.1f, true, "arr_sig_clip", kArrayRed, "exclamationmark.octagon"},
      {-0.1f, false, "arr_sig_idle", themeColor(QStringLiteral("warn")), "questionmark.circle"},
      {-0.2f, true, "arr_sig_ok", themeColor(QStringLiteral("ok")), "waveform"},
      {-89.9f, false, "arr_sig_idle", themeColor(QStringLiteral("warn")), "questionmark.circle"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(TALVENMicArray::channelStateKey(features(row.peakDB), row.signal),
              testenv::readStringsBundle(QStringLiteral("en")).value(QString::fromLatin1(row.key)));
    EXPECT_EQ(TALVENMicArray::channelStateColor(features(row.peakDB), row.signal), row.colour);
    EXPECT_EQ(TALVENMicArray::channelStateSymbol(features(row.peakDB), row.signal), QLatin1String(row.symbol));
  }
}

// The axes are multiples of 90, and the three degrees are exclusive: 92.99 goes to 90, 93 stays.
// 177.04 is 2.96 from 180 and snaps, while 176.96 is 3.04 away and rounds to 177. Halves round
// away from zero, so -12.25 gives -12.3, and -178 goes to -180, not 180.
TEST(ArraySignal, AnglesSnapToTheAxesWithinThreeDegreesElseToATenth) {
  // The general array's and the ZM-1 import's rows; both use one rule.
  const std::pair<double, double> rows[] = {
      {-178, -180}, {2.9, 0},      {3, 3.0},      {92.99, 90},  {93, 93.0},  {45.26, 45.3},   {-87.5, -90},
      {-0.05, 0},   {177.04, 180}, {176.96, 177}, {12.25, 12.3}, {88.5, 90}, {-12.25, -12.3}, {-93, -93},
  };
  for (const auto& [angle, snapped] : rows) {
    SCOPED_TRACE(angle);
    EXPECT_EQ(TALVENMicArray::snapAngle(angle), snapped);
    EXPECT_EQ(TALVENZylia::snapAngle(angle), snapped);
  }
}

}  // namespace signal_test
