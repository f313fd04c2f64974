// The reaction timeline: the plan of a sequence on the time axis, the chips'
// texts and roles, the column widths and the playhead, and the widget that
// draws them (what it shows, read back from its picture), with its picture
// in both languages for scripts/screens.sh.
#include "app/dark_appearance.h"
#include "app/theme_manager.h"
#include "react/reaction_timeline_rules.h"
#include "react/reaction_timeline_view.h"
#include "step_scenario.h"
#include "support/screens.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cmath>

namespace reaction_timeline_test {

namespace {

using reacttest::step;

// Time comes first here, while step() takes the beats before the time. A bpm of 0 leaves the step
// without a tempo of its own, so its beats count at the view's.
ActionStep timed(double time, double beats = 0, double bpm = 0) {
  ActionStep s = step("move", beats, time);
  s.bpm = bpm;
  return s;
}

}  // namespace

// Groups run back to back: each starts where the one before ends and lasts as long as its longest
// step. Steps of 1000 and 250 ms give a group of 1000, so the next, of 300, starts at 1000 and the
// plan ends at 1300. Two beats last 2 · 60000 / 120 = 1000 ms at 120 bpm, and 2000 at the step's
// own 60.
TEST(ReactTimeline, PlansEachGroupAfterTheOneBeforeAsLongAsItsLongestStep) {
  const struct {
    const char* name;
    ActionSequence seq;
    double viewBPM;
    std::vector<std::pair<double, double>> groups;  // start, length (ms)
  } cases[] = {
      {"a time wins over beats", {{timed(500, 4)}}, 120, {{0, 500}}},
      {"beats at the view's tempo", {{timed(0, 2)}}, 120, {{0, 1000}}},
      {"beats at the step's own tempo", {{timed(0, 2, 60)}}, 120, {{0, 2000}}},
      {"beats without any tempo", {{timed(0, 2)}}, 0, {{0, 0}}},
      {"the longest step, then the next group", {{timed(1000), timed(250)}, {timed(300)}}, 120, {{0, 1000}, {1000, 300}}},
      {"an instant group", {{step("pattern")}, {timed(100)}}, 120, {{0, 0}, {0, 100}}},
      {"no group", {}, 120, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TlvPlanGroup> plan = reactTimeline::plan(c.seq, c.viewBPM);
    // Stops the test on a wrong count, since the loop indexes the expected groups by the plan's
    // size.
    ASSERT_EQ(plan.size(), c.groups.size());
    for (size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(plan[i].index, static_cast<int64_t>(i));
      EXPECT_EQ(plan[i].startMS, c.groups[i].first);
      EXPECT_EQ(plan[i].durMS, c.groups[i].second);
      EXPECT_EQ(plan[i].steps.size(), c.seq[i].size());
    }
    // The total is the end of the last group. An empty plan totals 0 here; the 1 ms minimum only
    // shows in the geometry and in the view's text.
    EXPECT_EQ(reactTimeline::planTotalMS(plan), c.groups.empty() ? 0 : c.groups.back().first + c.groups.back().second);
  }
}

// In a label, true goes with a string key to be looked up and false with text shown as it stands,
// such as a parameter's name or an unknown command.
TEST(ReactTimeline, ChipTextsAndRolesByCommand) {
  const struct {
    ActionStep step;
    reactTimeline::StepLabel label;
    const char* role;
  } cases[] = {
      {step("move"), {"react_tl_move", true}, "ok"},
      {step("spread"), {"react_tl_spread", true}, "ok"},
      {step("retrigger"), {"react_tl_start", true}, "ok"},
      {step("start"), {"react_tl_start", true}, "ok"},
      {step("zap"), {"zap", false}, "ok"},
      {step("param"), {"react_tl_param", true}, "ok"},
      {[] {
         // A named target replaces the general label, but the role stays that of the command,
         // since stepRole sees nothing else.
         ActionStep s = step("param");
         s.paramTo = "radius";
         return s;
       }(),
       {"radius", false},
       "ok"},
      {[] {
         ActionStep s = step("pattern");
         s.patternTo = "spiral";
         return s;
       }(),
       {"spiral", false},
       "accent2"},
      {step("pattern"), {"react_tl_pattern", true}, "accent2"},
      {step("toggle"), {"react_tl_toggle", true}, "accent2"},
      {step("doppler"), {"react_tl_doppler", true}, "accent2"},
      {step("speed"), {"react_tl_speed", true}, "accent2"},
      {step("gain"), {"react_tl_gain", true}, "warn"},
      {step("mute"), {"react_tl_mute", true}, "warn"},
      {step("solo"), {"react_tl_solo", true}, "warn"},
      {step("reset"), {"react_tl_reset", true}, "textDim"},
      {step("wait"), {"react_tl_wait", true}, "line"},
  };
  for (const auto& c : cases) {
    // param and pattern each occur twice under the same trace; the label in the failure message
    // tells them apart.
    SCOPED_TRACE(c.step.cmd);
    EXPECT_EQ(reactTimeline::stepLabel(c.step), c.label);
    EXPECT_EQ(reactTimeline::stepRole(c.step.cmd), c.role);
    // The std::string makes this compare characters; two plain literals would be compared by
    // address.
    EXPECT_EQ(reactTimeline::isOutlinedRole(c.role), c.role == std::string("textDim") || c.role == std::string("line"));
  }
}

TEST(ReactTimeline, ColumnsRowsAndThePlayhead) {
  {
    SCOPED_TRACE("an empty sequence: one row, no column, the playhead at W after 1 ms");
    // The empty plan counts as 1 ms long, so 0.001 s is already its end and puts the playhead at
    // 300, and 0 s puts it at 0.
    const reactTimeline::Geometry g = reactTimeline::geometry({}, 120, 0.001, 300);
    EXPECT_EQ(g.height, 29 + 18);
    EXPECT_TRUE(g.columnWidths.empty());
    EXPECT_EQ(g.playheadX, 300);
    EXPECT_EQ(reactTimeline::geometry({}, 120, 0, 300).playheadX, 0);
  }
  {
    SCOPED_TRACE("an instant group is minInstantW wide, a short timed one 0.6 of it");
    // The 1 ms group's share would be about 0.03 wide, so it is raised to 54. That extra is not
    // taken from the long group, so the columns and gaps add up to about 454, more than the 400
    // offered.
    const reactTimeline::Geometry g =
        reactTimeline::geometry({{step("pattern")}, {timed(1)}, {timed(10000)}}, 120, -1, 400);
    ASSERT_EQ(g.columnWidths.size(), 3u);
    EXPECT_EQ(g.columnWidths[0], 90);
    EXPECT_EQ(g.columnWidths[1], 54);
    // The scale: 400 − 90 for the instant group − 2 gaps of 3.
    EXPECT_NEAR(g.columnWidths[2], 10000.0 / 10001 * (400 - 90 - 6), 1e-9);
    // A negative elapsed time gives no playhead at all, which differs from a playhead at 0.
    EXPECT_FALSE(g.playheadX);
  }
  {
    SCOPED_TRACE("four steps: four rows for every column; the offered width held at 120");
    const reactTimeline::Geometry g =
        reactTimeline::geometry({{timed(100), timed(100), timed(100), timed(100)}, {timed(100)}}, 120, 0.05, 80);
    EXPECT_EQ(g.height, 4 * 29 + 18);
    EXPECT_EQ(g.width, 120);
    // 50 ms of the total 200 is a quarter, taken of the raised width of 120 and not of the 80
    // offered.
    EXPECT_EQ(g.playheadX, 0.25 * 120);
    EXPECT_EQ(reactTimeline::geometry({{timed(100)}}, 120, 7, 80).playheadX, 120) << "past the end";
  }
}

TEST(ReactTimeline, TheViewShowsTheLengthTheElapsedTimeAndThePlayhead) {
  const testenv::BundleLanguage english(QStringLiteral("en"));
  TALVENReactTimelineView view;
  applyDarkAppearance(&view);
  view.setSequence({{timed(1000), step("gain")}, {step("pattern")}, {timed(500)}});
  view.setBPM(120);
  // The height is asked for after the sequence is set, because it grows with the number of rows.
  view.resize(420, view.sizeHint().height());
  EXPECT_EQ(view.totalText(), QStringLiteral("00:01.500"));
  EXPECT_FALSE(view.elapsedText());
  EXPECT_EQ(TALVENReactTimelineView::chipText(step("retrigger")), QStringLiteral("Start"));

  view.setElapsedSec(0.75);
  EXPECT_EQ(view.elapsedText(), QStringLiteral("00:00.750"));
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QImage picture = view.grab().toImage();
  const QRectF area = view.timeArea();
  const reactTimeline::Geometry g = view.geometry();
  // Reading an empty optional below would be undefined, so the test stops here without a playhead.
  ASSERT_TRUE(g.playheadX);
  // 0.75 s is half of the 1.5 s total. The playhead runs evenly over the full width, whatever
  // minimum widths the columns have.
  EXPECT_DOUBLE_EQ(*g.playheadX, 0.5 * 420);
  const qreal ratio = picture.devicePixelRatio();
  // The area is in logical pixels and the picture in device pixels, hence the ratio. One pixel
  // right of the playhead's left edge and two above the bottom, the playhead's colour must show.
  const QColor drawn = picture.pixelColor(static_cast<int>((area.left() + *g.playheadX + 1) * ratio),
                                          static_cast<int>((area.bottom() - 2) * ratio));
  EXPECT_EQ(drawn.rgb(), themeColor(QStringLiteral("accent2")).rgb());

  view.setSequence({});
  // The view shows the 1 ms minimum for an empty sequence, not 0.
  EXPECT_EQ(view.totalText(), QStringLiteral("00:00.001"));
  view.setElapsedSec(-1);
  EXPECT_FALSE(view.geometry().playheadX);
}

TEST(ReactScreens, TimelineWithThreeGroupsAndAPlayhead) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    const testenv::BundleLanguage texts(QString::fromLatin1(language));
    TALVENReactTimelineView view;
    applyDarkAppearance(&view);
    ActionStep solo = step("solo", 0, 300);
    ActionStep move = step("move", 2);
    ActionStep param = step("param", 0, 1200);
    param.paramTo = "radius";
    // At 120 bpm the groups last 1000, 0 and 1200 ms. The elapsed 1.35 s therefore falls 350 ms
    // into the third, with the playhead at about 344 of 560.
    view.setSequence({{move, solo, step("spread", 1)}, {step("pattern"), step("wait")}, {param, step("reset", 0, 600)}});
    view.setBPM(120);
    view.setElapsedSec(1.35);
    view.resize(560, view.sizeHint().height());
    view.show();
    // A failure here leaves the whole test, so the German picture is not taken if the English
    // window never shows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    testenv::saveScreen(view, QStringLiteral("react-timeline") + QString::fromLatin1(suffix));
  }
}

}  // namespace reaction_timeline_test
