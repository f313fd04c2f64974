// The timeline's geometry, zoom, follow and loop rules against worked examples.
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_loop.h"
#include "timeline/panel/timeline_zoom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace timeline_rules_test {

using namespace timeline;

// The width is length times scale but never under 400 points: 10 s at 20 gives 200, so 400 is
// expected. The last anchor is the duration rounded up, and at least 1.
TEST(TimelineGeometry, ContentAnchorsAndWidths) {
  const struct {
    double duration, pxPerSec, length, width;
    int64_t lastAnchor;
  } cases[] = {
      {0, 20, 10, 400, 1},        // empty project: 10 s axis, anchors of seconds 0 and 1
      {0, 80, 10, 800, 1},        // 10 × 80 is wider than 400
      {100, 0.3, 100, 400, 100},  // 30 points of content in a 400-wide axis
      {12.4, 20, 12.4, 400, 13},  // anchors 0 … 13
      {10, 50, 10, 500, 10},
      // Durations no widget or whole number holds are clamped before they become one.
      {1e39, 20, kMaxContentLength, kMaxContentW, 1'000'000'000'000},
      {INFINITY, 0.3, kMaxContentLength, kMaxContentW, 1'000'000'000'000},
      {NAN, 20, 10, 400, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    EXPECT_DOUBLE_EQ(contentLength(c.duration), c.length);
    EXPECT_DOUBLE_EQ(contentWidth(c.duration, c.pxPerSec), c.width);
    EXPECT_EQ(lastAnchor(c.duration), c.lastAnchor);
  }
  // A position is plain time times scale, without the 400-point floor that the content width has.
  EXPECT_DOUBLE_EQ(timeToX(100, 0.3), 30);
  EXPECT_EQ(anchorId(0), "flw0");
  EXPECT_EQ(anchorId(13), "flw13");
  // The scroll offset is zero or negative, so it is subtracted: (100 + 300) / 20 = 20 s.
  EXPECT_DOUBLE_EQ(xToTime(100, -300, 20), 20);
  // One point goes to the edge between the track headers and the lanes: 1000 - 220 - 1 = 779. A
  // window narrower than its headers gives 0, not a negative width.
  EXPECT_DOUBLE_EQ(laneViewportWidth(1000, 220), 779);
  EXPECT_DOUBLE_EQ(laneViewportWidth(100, 220), 0);
  EXPECT_DOUBLE_EQ(zoomReferenceWidth(300, 220), 200);
  // The minimum width takes the larger of the content (400) and the room beside the headers (1000
  // - 220), here without taking off the extra point.
  EXPECT_DOUBLE_EQ(laneContentMinWidth(0, 20, 1000, 220), 780);
  EXPECT_DOUBLE_EQ(laneRowMinHeight(300, true), 277);
  EXPECT_DOUBLE_EQ(laneRowMinHeight(300, false), 254);
  // From 44 to 26 the lane loses 18 points but the row only 9, so the row height does not follow
  // the lane one for one.
  EXPECT_DOUBLE_EQ(trackRowHeight(44), 31);
  EXPECT_DOUBLE_EQ(trackRowHeight(26), 22);
}

TEST(TimelineGeometry, ScrollsToWholeSecondAnchors) {
  const struct {
    double t;
    AnchorPlace place;
    double duration;
    std::optional<double> x;
  } cases[] = {
      {12.9, AnchorPlace::leading, 12.4, 12 * 20.0},         // truncated to second 12
      {13.5, AnchorPlace::leading, 12.4, 13 * 20.0},         // the last anchor
      {14.0, AnchorPlace::leading, 12.4, std::nullopt},      // past it: no scroll
      {5.2, AnchorPlace::centre, 12.4, 5 * 20 + 10 - 300.0},  // middle of a 600-wide viewport
      {-1, AnchorPlace::leading, 12.4, std::nullopt},
      {0.5, AnchorPlace::leading, 0, 0.0},
      {1.5, AnchorPlace::centre, 0, 20 + 10 - 300.0},  // an empty project has anchors 0 and 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    // The optional itself is compared, so an offset of 0 stays distinct from no scroll. The
    // centred offsets are not clamped at this stage: second 5 gives 100 + 10 - 300 = -190.
    EXPECT_EQ(anchorScrollX(c.t, c.place, c.duration, 20, 600), c.x);
  }
}

TEST(TimelineGeometry, ZoomCentreTimeNeverDividesByZero) {
  // Half the viewport plus the scrolled distance, divided by the scale: (300 + 300) / 20 = 30 s.
  EXPECT_DOUBLE_EQ(zoomCentreTime(600, -300, 20), 30);
  EXPECT_DOUBLE_EQ(zoomCentreTime(600, 0, 0), 30000);  // divides by 0.01
}

TEST(TimelineZoom, AltWheel) {
  const struct {
    const char* what;
    double dx, dy, x, pxPerSec, hOffset, laneH;
    // An empty optional means the wheel leaves that value alone; a value equal to the old one, as
    // at the lane height limit of 120, still counts as set.
    std::optional<double> pxOut, scrollOut, laneOut;
  } cases[] = {
      {"vertical raises the lanes", 0, 10, 400, 20, 0, 44, {}, {}, 44 * std::exp(0.1)},
      {"lane height stays at its top", 0, 10, 400, 20, 0, 120, {}, {}, 120},
      {"lane height floor", 0, -500, 400, 20, 0, 44, {}, {}, 26},
      {"both zero does nothing", 0, 0, 400, 20, 0, 44, {}, {}, {}},
      {"zoom in past 80 changes nothing", -10, 0, 400, 80, 0, 44, {}, {}, {}},
      {"20 to 40 keeps the time under the pointer", -100 * std::log(2.0), 0, 321, 20, -300, 44, 40.0, 700.0, {}},
      {"left of the lanes counts as their edge", -100 * std::log(2.0), 0, 10, 20, -300, 44, 40.0, 600.0, {}},
      {"zoom out stops at 0.3", 1000, 0, 400, 1, 0, 44, 0.3, {}, {}},
  };
  // In the row from 20 to 40, x 321 lies 100 points into the lanes (220 for the headers, 1 for the
  // edge). With 300 scrolled off that is content point 400, or 20 s, which moves to 800 at the new
  // scale, so the scroll must be 800 - 100 = 700.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WheelZoom got = wheelZoom(c.dx, c.dy, c.x, 220, c.pxPerSec, c.hOffset, c.laneH);
    ASSERT_EQ(got.pxPerSec.has_value(), c.pxOut.has_value());
    if (c.pxOut) {
      EXPECT_NEAR(*got.pxPerSec, *c.pxOut, 1e-9);
    }
    // A row that zooms without naming a scroll leaves the scroll unchecked; only a row without any
    // zoom demands that there is none.
    if (c.scrollOut) {
      ASSERT_TRUE(got.scrollToX);
      EXPECT_NEAR(*got.scrollToX, *c.scrollOut, 1e-9);
    } else if (!c.pxOut) {
      EXPECT_FALSE(got.scrollToX);
    }
    ASSERT_EQ(got.laneH.has_value(), c.laneOut.has_value());
    if (c.laneOut) {
      EXPECT_NEAR(*got.laneH, *c.laneOut, 1e-9);
    }
  }
  EXPECT_NEAR(44 * std::exp(0.1), 48.63, 0.005);
  // The flag picks the source: pixel deltas pass unchanged, while wheel angles are divided by 12,
  // so a notch of 120 gives 10.
  EXPECT_DOUBLE_EQ(wheelDelta(3, 120, true), 3);
  EXPECT_DOUBLE_EQ(wheelDelta(0, 120, false), 10);
  EXPECT_DOUBLE_EQ(wheelDelta(0, -240, false), -20);
}

TEST(TimelineZoom, PinchFollowFitAndLoopZoom) {
  double px = 20;
  px = pinchZoom(px, 1.1);
  EXPECT_NEAR(px, 22, 1e-12);
  px = pinchZoom(px, 1.2);
  EXPECT_NEAR(px, 26.4, 1e-12);
  // 70 × 1.5 would be 105, so the upper limit of 80 applies.
  EXPECT_DOUBLE_EQ(pinchZoom(70, 1.5), 80);

  // 600 visible points at 20 pt/s: 12 s pages; the playhead enters a new one at 12, 24, 36 s.
  const double page = followPageLength(820, 220, 20);
  // The value fits half the visible time less 3 s: 600 / 20 = 30 s gives 15 - 3 = 12. The same sum
  // at 1 pt/s gives the 297 below, and the very short view is held at 3 s.
  EXPECT_DOUBLE_EQ(page, 12);
  const struct {
    double t;
    int64_t page;
  } pages[] = {{0, 0}, {11.9, 0}, {12, 1}, {23.99, 1}, {24, 2}, {36.5, 3}};
  for (const auto& p : pages) EXPECT_EQ(followPage(p.t, page), p.page) << p.t;
  EXPECT_DOUBLE_EQ(followPageLength(820, 220, 0.5), 297);  // a zoom below 1 counts as 1
  EXPECT_DOUBLE_EQ(followPageLength(300, 220, 80), 3);

  // 30 s at 50 fills 1500 points. By that measure 10000 s would need 0.15 and is held at 0.3,
  // while an empty project gets the upper limit instead of a division by zero.
  const struct {
    double duration, fit;
  } fits[] = {{0.5, 80}, {30, 50}, {10000, 0.3}, {0, 80}, {1, 80}};
  for (const auto& f : fits) EXPECT_DOUBLE_EQ(fitToProject(f.duration), f.fit) << f.duration;

  const auto zoomed = zoomToLoop(5, 15, 60, zoomReferenceWidth(1000, 220));
  ASSERT_TRUE(zoomed);
  // The loop fills nine tenths of the reference width: 779 × 0.9 / 10 s = 70.11. A loop of only
  // 0.05 s is refused with an empty result.
  EXPECT_NEAR(*zoomed, 70.11, 1e-9);
  EXPECT_FALSE(zoomToLoop(5, 5.05, 60, 779));
  EXPECT_NEAR(*zoomToLoop(0, 0, 1000, 779), 0.7011, 1e-12);  // end 0: the project end
  EXPECT_DOUBLE_EQ(*zoomToLoop(0, 0, 10000, 779), 0.3);
  EXPECT_DOUBLE_EQ(*zoomToLoop(0, 1, 60, 779), 80);
}

TEST(TimelineZoom, SliderScaleKeepsBothEnds) {
  // The ends are compared exactly, so rounding in the scale's formula must not leak out of the
  // range at either stop.
  EXPECT_EQ(zoomSliderPxPerSec(0), 0.3);
  EXPECT_EQ(zoomSliderPxPerSec(kZoomSliderSteps), 80.0);
  EXPECT_EQ(zoomSliderPosition(0.3), 0);
  EXPECT_EQ(zoomSliderPosition(80), kZoomSliderSteps);
  EXPECT_EQ(zoomSliderPosition(20), 197);
  EXPECT_NEAR(zoomSliderPxPerSec(197), 20, 1e-12);
}

TEST(TimelineLoop, TogglesAndClamps) {
  // Switching on without a region takes the project; off keeps the region.
  EXPECT_EQ(toggleLoop({}, 0), (LoopRegion{true, 0, 0}));
  EXPECT_EQ(toggleLoop({}, 30), (LoopRegion{true, 0, 30}));
  EXPECT_EQ(toggleLoop({false, 4, 8}, 30), (LoopRegion{true, 4, 8}));
  EXPECT_EQ(toggleLoop({true, 4, 8}, 30), (LoopRegion{false, 4, 8}));

  // A commit keeps the two edges at least 0.1 s apart by moving only the edge being set. A stored
  // end of 0 stands for the project end, so the start is held at 30 - 0.1 = 29.9 while the end
  // stays 0.
  const struct {
    const char* what;
    LoopRegion loop;
    double t, duration, start, end;
    bool isEnd;
  } cases[] = {
      {"start after the end", {true, 2, 8}, 9, 30, 7.9, 8, false},
      {"negative start", {true, 2, 8}, -3, 30, 0, 8, false},
      {"start against the project end", {true, 2, 0}, 50, 30, 29.9, 0, false},
      {"end before the start", {true, 4, 8}, 2, 30, 4, 4.1, true},
      {"end past the project", {true, 4, 8}, 50, 30, 4, 30, true},
      {"end of an empty project", {true, 0, 0}, 5, 0, 0, 0.2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LoopRegion got =
        c.isEnd ? commitLoopEnd(c.loop, c.t, c.duration) : commitLoopStart(c.loop, c.t, c.duration);
    EXPECT_NEAR(got.start, c.start, 1e-12);
    EXPECT_NEAR(got.end, c.end, 1e-12);
    // Moving an edge must not switch the loop on or off.
    EXPECT_EQ(got.on, c.loop.on);
  }
}

}  // namespace timeline_rules_test
