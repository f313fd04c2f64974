// The recorder pane's arithmetic against the values its texts must show.
#include "live/rip_channel_tile.h"
#include "live/rip_rules.h"

#include <gtest/gtest.h>

namespace rip_rules_test {

TEST(RipRules, ElapsedTextLevelFractionDotAndMeterLine) {
  // Tenths are cut, not rounded: 3599.95 must stay 59:59.9 and not show 60 seconds. Hours appear
  // from 3600 on, and negative time reads as zero.
  const struct {
    double seconds;
    const char* text;
  } times[] = {{75.25, "01:15.2"}, {3599.95, "59:59.9"}, {3600.0, "1:00:00.0"}, {3725.9, "1:02:05.9"},
               {-3.0, "00:00.0"},  {0.0, "00:00.0"}};
  for (const auto& t : times) EXPECT_EQ(formatElapsed(t.seconds), t.text) << t.seconds;

  const std::vector<float> levels{0.0001f, 0.001f, 0.1f, 1.0f, 2.0f};
  // The scale is linear in decibels from -60 to 0: 0.1 is -20 dB, so (60 - 20) / 60 = 2/3; levels
  // beyond either end clamp.
  const double fractions[] = {0.0, 0.0, 2.0 / 3.0, 1.0, 1.0};
  for (size_t c = 0; c < levels.size(); ++c) EXPECT_NEAR(levelFraction(levels, int64_t(c)), fractions[c], 1e-6) << c;
  EXPECT_EQ(levelFraction(levels, 5), 0.0) << "a channel without a level";

  EXPECT_EQ(recordingDotOpacity(0.4), 1.0);
  EXPECT_EQ(recordingDotOpacity(0.6), 0.25);
  EXPECT_EQ(recordingDotOpacity(1.1), 1.0);

  EXPECT_TRUE(meterLineDue(1000.2));
  EXPECT_FALSE(meterLineDue(1000.6));
  // Same fraction of a second as 1000.2, yet not due: the whole second counts too.
  EXPECT_FALSE(meterLineDue(1001.2));
  // The signal threshold is exclusive, so exactly 0.001 is left out; channels are listed from 1.
  EXPECT_EQ(meterLine({0.5f, 0.001f, 0.0011f}), "Rip-Meter: 3 Kanaele · Peak 0.5000 · Signal auf [1, 3]");
  EXPECT_EQ(meterLine({}), "Rip-Meter: 0 Kanaele · Peak 0.0000 · Signal auf []");

  // The tile's colour between two colours, alpha too; clamped amounts.
  EXPECT_EQ(mixColor(QColor(0, 0, 0, 255), QColor(255, 255, 255, 0), 0.5), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f));
  // Unclamped, red would reach 10 + 2·190 = 390.
  EXPECT_EQ(mixColor(QColor(10, 20, 30), QColor(200, 100, 0), 2.0), QColor(200, 100, 0));
  EXPECT_EQ(mixColor(QColor(), QColor(), 0.0), QColor(Qt::black)) << "an unusable base counts as black";
}

}  // namespace rip_rules_test
