// The automation lanes' and track headers' rules against worked examples.
#include "project/edit_track.h"
#include "timeline/headers/header_rules.h"
#include "timeline/lanes/lane_rules.h"
#include "timeline/panel/timeline_geometry.h"

#include <QColor>
#include <gtest/gtest.h>

namespace lane_rules_test {

using namespace timeline;

TEST(LaneRules, TimeAndValueOfAPointInALane) {
  const struct {
    const char* lane;
    double x, y, duration;
    double time;
    float value;
  } cases[] = {
      {"x", 100, 0, 30, 5.0, 5},       // 20 pps, top edge
      {"x", 100, 40, 30, 5.0, -5},     // bottom edge
      {"x", 100, 20, 30, 5.0, 0},      // middle
      {"x", 104, -30, 30, 5.2, 5},     // above the lane: the top value
      {"z", -50, 60, 30, 0, -5},       // left of 0, below the lane
      {"x", 5000, 20, 4, 10.0, 0},     // a 4 s project still reaches 10 s
      {"x", 5000, 20, 30, 30.0, 0},    // a 30 s project: 30 s at most
      {"vol", 0, 10, 30, 0, 0.75f},
      {"vol", 0, 50, 30, 0, 0},
      {"doppler", 0, 0, 30, 0, 5},     // other names are "x"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lane << " " << c.x << "," << c.y);
    const LaneTimeValue tv = laneTimeValueAt(c.lane, c.x, c.y, 20, 40, c.duration);
    EXPECT_NEAR(tv.time, c.time, 1e-9);
    EXPECT_FLOAT_EQ(tv.value, c.value);
  }
}

TEST(LaneRules, ValueTextsPlacesAndHeights) {
  const struct {
    const char* lane;
    double value;
    const char* text;
  } texts[] = {
      {"vol", 1, "+0.0 dB"},           {"vol", 0.5, "-6.0 dB"},       {"vol", 0.0001, "\u2212\u221E dB"},
      {"vol", 0, "\u2212\u221E dB"},   {"x", 1.234, "+1.23 m"},       {"y", -0.5, "-0.50 m"},
  };
  for (const auto& t : texts) EXPECT_EQ(laneValueText(t.lane, t.value), t.text) << t.lane << " " << t.value;

  // Value 5 and -5 in a lane of 40: handles at 0 and 40, label tops 0 and 22.
  EXPECT_DOUBLE_EQ(laneValueY("x", 5, 40), 0);
  EXPECT_DOUBLE_EQ(laneValueY("x", -5, 40), 40);
  EXPECT_DOUBLE_EQ(laneValueY("vol", 0.25, 40), 30);
  EXPECT_DOUBLE_EQ(laneLabelTop(0, 40), 0);
  EXPECT_DOUBLE_EQ(laneLabelTop(40, 40), 22);
  EXPECT_DOUBLE_EQ(laneLabelTop(20, 40), 11);
}

TEST(HeaderRules, MotionBadgeAndModeColours) {
  EditTrack track;
  track.type = "spatial_object";
  EXPECT_TRUE(isObjectTrack(track));
  // Header rows of 22 and 28 at lane heights 20 and 40.
  EXPECT_DOUBLE_EQ(trackRowHeight(20), 22);
  EXPECT_DOUBLE_EQ(trackRowHeight(40), 28);
  const struct {
    bool on;
    const char* by;
    const char* text;
    const char* help;
  } badges[] = {
      {false, "path", "\u00B7", "motion_badge_off"},
      {true, "path", "~", "motion_badge_path"},
      {true, "automation", "A", "motion_badge_automation"},
      {true, "pattern", "P", "motion_badge_pattern"},
      {true, "other", "P", "motion_badge_pattern"},
  };
  for (const auto& b : badges) {
    track.patternOn = b.on;
    track.motionBy = b.by;
    const MotionBadge badge = motionBadge(track);
    EXPECT_EQ(badge.text, QString::fromUtf8(b.text)) << b.by;
    EXPECT_STREQ(badge.helpKey, b.help);
  }

  const QColor halfWhite = QColor::fromRgbF(1, 1, 1, 0.5);
  EXPECT_EQ(automationModeColor("read"), halfWhite);
  EXPECT_EQ(automationModeColor(""), halfWhite);
  EXPECT_EQ(automationModeColor("Write"), halfWhite);  // exact comparison
  const QColor write = automationModeColor("write");
  EXPECT_GT(write.redF(), 0.9);
  EXPECT_LT(write.greenF(), 0.3);
  EXPECT_NE(automationModeColor("latch"), write);
  EXPECT_NE(automationModeColor("off"), halfWhite);
  EXPECT_EQ(automationModeLetter("write"), "W");
  EXPECT_EQ(automationModeLetter(""), "");
  EXPECT_EQ(capitalisedMode("read"), "Read");
}

}  // namespace lane_rules_test
