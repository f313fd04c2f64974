// The thumbnail's points: the view it chooses (over time, from above, from
// the front), the one-scale fit with its margins, the sense of travel, and the
// fresh simulation of a stateful pattern.
#include "motion/pattern_thumb.h"
#include "project/pattern_store.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pattern_thumb_test {
namespace {

struct Box {
  double left, top, right, bottom;
};

Box bounds(const std::vector<QPointF>& points) {
  Box b{points.front().x(), points.front().y(), points.front().x(), points.front().y()};
  for (const QPointF& p : points) {
    b.left = std::min(b.left, p.x());
    b.right = std::max(b.right, p.x());
    b.top = std::min(b.top, p.y());
    b.bottom = std::max(b.bottom, p.y());
  }
  return b;
}

struct FitCase {
  const char* id;
  float dir;
  Box expected;  // the points' bounding box in a 74 × 44 thumbnail
};

TEST(PatternThumb, FitsTheChosenViewWithOneScale) {
  const FitCase cases[] = {
      // x over one cycle: scale min(64 / 1, 34 / 2) = 17, a 17 × 34 period in the middle.
      {"line", 1, {28.5, 5, 45.5, 39}},
      {"line", 0, {28.5, 5, 45.5, 39}},
      // a circle in the floor plane, seen from above: 2 × 2 drawn 34 × 34.
      {"circle", 1, {20, 5, 54, 39}},
      // x still, y and z moving: x across (a single column), z up.
      {"dome_sweep", 1, {37, 5, 37, 39}},
      // nothing moves: the midline from one margin to the other (the still
      // span counts as 0.001, so the line sits 64 × 0.0005 below the middle).
      {"no_such_pattern", 1, {5, 22.032, 69, 22.032}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " dir " + std::to_string(c.dir));
    const std::vector<QPointF> points = PatternThumb::curvePoints(c.id, c.dir, 74, 44);
    ASSERT_EQ(points.size(), 160u);
    const Box b = bounds(points);
    EXPECT_NEAR(b.left, c.expected.left, 0.01);
    EXPECT_NEAR(b.top, c.expected.top, 0.01);
    EXPECT_NEAR(b.right, c.expected.right, 0.01);
    EXPECT_NEAR(b.bottom, c.expected.bottom, 0.01);
  }
}

TEST(PatternThumb, ShowsTheSenseOfTravel) {
  const std::vector<QPointF> forward = PatternThumb::curvePoints("line", 1, 74, 44);
  const std::vector<QPointF> backward = PatternThumb::curvePoints("line", -1, 74, 44);
  const std::vector<QPointF> bounce = PatternThumb::curvePoints("line", 0, 74, 44);
  // The head starts at the left end, in the middle, and rises first.
  EXPECT_NEAR(forward.front().x(), 28.5, 1e-3);
  EXPECT_NEAR(forward.front().y(), 22, 1e-3);
  EXPECT_LT(forward[20].y(), 22);
  for (size_t k = 0; k < forward.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(backward[k].x(), forward[k].x(), 1e-9);
    EXPECT_NEAR(backward[k].y(), 44 - forward[k].y(), 1e-3);  // mirrored top to bottom
    EXPECT_NEAR(bounce[k].y(), bounce[159 - k].y(), 1e-3);    // there and back
  }
  // There and back: the whole period runs in the first half, its top a quarter of the way.
  EXPECT_NEAR(bounce[20].y(), 5, 0.05);
  // From above the floor, larger z lies higher: the circle starts at its right
  // edge and, running at +z first, climbs.
  const std::vector<QPointF> circle = PatternThumb::curvePoints("circle", 1, 74, 44);
  EXPECT_NEAR(circle.front().x(), 54, 0.01);
  EXPECT_LT(circle[20].y(), circle.front().y());
}

TEST(PatternThumb, SimulatesAStatefulPatternFreshEveryTime) {
  TALVENPatternStore store;
  advanceStatefulPattern(store, "A", "lorenz", PatternParams(), 0, 0.5f);
  const TALVENPatternStore::States before = store.states();
  const std::vector<QPointF> first = PatternThumb::curvePoints("lorenz", 1, 74, 44);
  const std::vector<QPointF> second = PatternThumb::curvePoints("lorenz", 1, 74, 44);
  ASSERT_EQ(first.size(), 160u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(store.states(), before);
  const Box b = bounds(first);
  EXPECT_GT(b.right - b.left, 10);  // a real curve, not a point
}

TEST(PatternThumb, DrawsAnOpenPolyline) {
  EXPECT_TRUE(PatternThumb::polyline({}).isEmpty());
  const QPainterPath path = PatternThumb::polyline({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_EQ(path.elementCount(), 3);
  EXPECT_TRUE(path.elementAt(0).isMoveTo());
  EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(10, 10));  // no closing segment back to the start
}

}  // namespace

}  // namespace pattern_thumb_test
