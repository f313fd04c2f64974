// Motion path timing and positions: the worked example, arcs, corners, fitting
// and sampling.
#include "project/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace path_test {
namespace {

TALVENPathNode at(float x, float y, float z, double hold = 0, double travel = 1, std::string unit = "sec") {
  TALVENPathNode n;
  n.x = x;
  n.y = y;
  n.z = z;
  n.hold = hold;
  n.travel = travel;
  n.unit = std::move(unit);
  return n;
}

void expectNear(TALVENPosition got, TALVENPosition want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// A (0,0,0) holds 0.5 s and travels 2 s, B (1,0,0) travels one beat, C (1,1,0) one second.
TALVENPath::Nodes exampleNodes() { return {at(0, 0, 0, 0.5, 2), at(1, 0, 0, 0, 1, "beats"), at(1, 1, 0, 0, 1)}; }

}  // namespace

TEST(Path, NewNodeHasDefaultsAndAFreshId) {
  const TALVENPathNode a, b;
  EXPECT_EQ(a.id.size(), 11u);
  EXPECT_EQ(a.id.rfind("pn_", 0), 0u);
  EXPECT_EQ(a.id.find_first_not_of("pn_0123456789abcdef"), std::string::npos);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(TALVENPath().id.rfind("path_", 0), 0u);
  EXPECT_EQ(a.travel, 1.0);
  EXPECT_EQ(a.arcRadius, 1.0f);
  EXPECT_EQ(a.cornerRadius, 0.4f);
  EXPECT_EQ(a.cornerAmount, 0.3f);
  EXPECT_EQ((std::vector<std::string>{a.unit, a.way, a.ease, a.arcAxis, a.corner}),
            (std::vector<std::string>{"sec", "line", "lin", "y", "sharp"}));
}

TEST(Path, WorkedExampleAt120Bpm) {
  const TALVENPath::Nodes nodes = exampleNodes();
  EXPECT_DOUBLE_EQ(TALVENPath::duration(false, nodes, 120), 3.0);
  EXPECT_DOUBLE_EQ(TALVENPath::duration(true, nodes, 120), 4.0);

  struct Case {
    bool loop;
    double t;
    TALVENPosition want;
  };
  const Case cases[] = {
      {false, 0.3, {0, 0, 0}},    {false, 1.5, {0.5f, 0, 0}},    {false, 2.7, {1, 0.4f, 0}},
      {false, 3.2, {1, 1, 0}},    {false, 100, {1, 1, 0}},       {false, -0.7, {0, 0, 0}},
      {true, 3.6, {0.4f, 0.4f, 0}}, {true, -0.7, {0.7f, 0.7f, 0}}, {true, 5.5, {0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.loop ? "loop " : "") << "t=" << c.t);
    expectNear(TALVENPath::position(c.loop, nodes, c.t, 120), c.want);
  }

  const auto times = TALVENPath::nodeStartTimes(false, nodes, 120);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[0], (TALVENPathNodeTimes{0, 0, 0.5, 0.5, 2}));
  EXPECT_EQ(times[1], (TALVENPathNodeTimes{1, 2.5, 0, 2.5, 0.5}));
  EXPECT_EQ(times[2], (TALVENPathNodeTimes{2, 3.0, 0, 3.0, 0}));
  EXPECT_EQ(TALVENPath::nodeStartTimes(true, nodes, 120)[2].travel, 1.0);
}

TEST(Path, DegenerateTimesAndTempi) {
  // One node, or nothing to travel: the first node, whatever the time.
  for (const TALVENPath::Nodes& nodes : {TALVENPath::Nodes{at(2, 3, 4)}, {at(2, 3, 4, 0, 0), at(9, 9, 9, 0, 0)}})
    for (const bool loop : {false, true}) expectNear(TALVENPath::position(loop, nodes, 7.0, 120), {2, 3, 4});
  expectNear(TALVENPath::position(false, {}, 1.0, 120), {0, 0, 0});

  // A beat at bpm 0 (or no number) lasts 60 s.
  const TALVENPath::Nodes beats = {at(0, 0, 0, 0, 1, "beats"), at(1, 0, 0)};
  for (const double bpm : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_DOUBLE_EQ(TALVENPath::duration(false, beats, bpm), 60.0) << bpm;

  // A time that is no number starts the path, looped or not.
  for (const bool loop : {false, true})
    expectNear(TALVENPath::position(loop, exampleNodes(), std::numeric_limits<double>::quiet_NaN(), 120), {0, 0, 0});
}

TEST(Path, ArcLegs) {
  struct Case {
    const char* what;
    TALVENPosition start, end;
    std::string axis;
    bool flip;
    float radius;
    TALVENPosition halfWay;
  };
  const float sag = 1 - std::sqrt(0.75f);  // 0.134
  const Case cases[] = {
      {"across y", {0, 0, 0}, {1, 0, 0}, "y", false, 1, {0.5f, 0, sag}},
      {"flipped", {0, 0, 0}, {1, 0, 0}, "y", true, 1, {0.5f, 0, -sag}},
      {"along the axis turns to the next", {0, 0, 0}, {0, 1, 0}, "y", false, 1, {sag, 0.5f, 0}},
      {"radius cannot reach", {0, 0, 0}, {3, 0, 0}, "y", false, 1, {1.5f, 0, 0}},
      {"no chord", {1, 2, 3}, {1, 2, 3}, "y", false, 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectNear(arcPoint(c.axis, c.flip, c.start, c.end, 0.5f, c.radius, 0), c.halfWay);
    expectNear(arcPoint(c.axis, c.flip, c.start, c.end, 1.0f, c.radius, 0), c.end);
  }
  // The short leg stays in a straight line all the way.
  for (const float p : {0.1f, 0.3f, 0.8f}) expectNear(arcPoint("y", false, {0, 0, 0}, {3, 0, 0}, p, 1, 0), {3 * p, 0, 0});
  // A quarter turn of the plane about the chord moves the bulge from z to −y.
  expectNear(arcPoint("y", false, {0, 0, 0}, {1, 0, 0}, 0.5f, 1, 90), {0.5f, -sag, 0});

  TALVENPath::Nodes nodes = {at(0, 0, 0), at(1, 0, 0)};
  nodes[0].way = "arc";
  expectNear(TALVENPath::position(false, nodes, 0.5, 120), {0.5f, 0, sag});
}

TEST(Path, CornersShapeTheLeg) {
  // Leaving with "snap" at 0.3: the object waits at A for 30 % of the leg.
  TALVENPath::Nodes snap = {at(0, 0, 0, 0, 1), at(1, 0, 0)};
  snap[0].corner = "snap";
  for (const double t : {0.0, 0.1, 0.29}) expectNear(TALVENPath::position(false, snap, t, 120), {0, 0, 0});
  expectNear(TALVENPath::position(false, snap, 0.31, 120), {0.31f, 0, 0});
  snap[0].hold = 0.2;  // a node with a hold leaves unshaped
  expectNear(TALVENPath::position(false, snap, 0.3, 120), {0.1f, 0, 0});

  // Arriving with "overshoot": past B inside the last 30 %, back on B exactly at the leg's end.
  TALVENPath::Nodes over = {at(0, 0, 0, 0, 1), at(1, 0, 0, 0, 1), at(2, 0, 0)};
  over[1].corner = "overshoot";
  EXPECT_GT(TALVENPath::position(false, over, 0.85, 120).x, 1.0f);
  EXPECT_NEAR(TALVENPath::position(false, over, 0.85, 120).x, 1 + 0.3f * 0.35f, 1e-5f);
  EXPECT_FLOAT_EQ(TALVENPath::position(false, over, std::nextafter(1.0, 0.0), 120).x, 1.0f);
  expectNear(TALVENPath::position(false, over, 0.5, 120), {0.5f, 0, 0});

  // An amount of 0.001 or less shapes nothing; one of 0.5 or more shapes half the leg.
  struct Amount {
    float amount;
    double t;
    float x;
  };
  for (const Amount& a : {Amount{0.001f, 0.2, 0.2f}, Amount{0.9f, 0.45, 0.0f}, Amount{0.9f, 0.55, 0.55f}}) {
    snap[0].hold = 0;
    snap[0].cornerAmount = a.amount;
    SCOPED_TRACE(testing::Message() << "amount " << a.amount << " t " << a.t);
    EXPECT_NEAR(TALVENPath::position(false, snap, a.t, 120).x, a.x, 1e-6f);
  }
}

TEST(Path, RoundCornerBendsTheApproach) {
  // A → B → C turning left at B; the round corner of 0.4 on a chord of 2 reaches V = 0.2.
  TALVENPath::Nodes nodes = {at(0, 0, 0, 0, 1), at(2, 0, 0, 0, 1), at(2, 0, 2)};
  nodes[1].corner = "round";
  // Just before B: half way between B and the point V = 0.2 along B → C.
  expectNear(TALVENPath::position(false, nodes, std::nextafter(1.0, 0.0), 120), {2, 0, 0.2f}, 1e-4f);
  expectNear(TALVENPath::position(false, nodes, 1.0, 120), {2, 0, 0});
  expectNear(TALVENPath::position(false, nodes, 0.5, 120), {1, 0, 0});  // before the corner: straight
  // B as the last node of an open path has nothing to round towards.
  nodes.pop_back();
  expectNear(TALVENPath::position(false, nodes, std::nextafter(1.0, 0.0), 120), {2, 0, 0}, 1e-4f);
}

TEST(Path, FittingScalesHoldsAndTravels) {
  TALVENPath path;
  path.nodes = {at(0, 0, 0, 1, 2), at(1, 0, 0, 2, 2, "beats")};  // 1 + 2 + 1 s = 4 s at 120 bpm
  ASSERT_DOUBLE_EQ(TALVENPath::duration(false, path.nodes, 120), 4.0);
  const TALVENPath fitted = TALVENPath::fittedToDuration(path, 8, 120);
  EXPECT_DOUBLE_EQ(TALVENPath::duration(false, fitted.nodes, 120), 8.0);
  EXPECT_EQ(fitted.nodes[0].hold, 2.0);
  EXPECT_EQ(fitted.nodes[0].travel, 4.0);
  EXPECT_EQ(fitted.nodes[1].hold, 4.0);
  EXPECT_EQ(fitted.nodes[1].unit, "beats");
  EXPECT_EQ(fitted.id, path.id);
  for (const double target : {0.0, 0.001, -3.0}) EXPECT_EQ(TALVENPath::fittedToDuration(path, target, 120), path);
}

TEST(Path, SamplingAndExtent) {
  const TALVENPath::Nodes second = {at(0, 0, 0), at(1, 0, 0)};
  const auto samples = TALVENPath::sample(false, second, 120, 10.0);
  ASSERT_EQ(samples.size(), 11u);
  EXPECT_DOUBLE_EQ(samples.front().time, 10.0);
  EXPECT_NEAR(samples.back().time, 11.0, 1e-9);
  expectNear(samples[3].position, {0.3f, 0, 0});
  EXPECT_TRUE(TALVENPath::sample(false, {at(0, 0, 0)}, 120, 0).empty());
  EXPECT_TRUE(TALVENPath::sample(false, {at(0, 0, 0, 0, 0), at(1, 0, 0)}, 120, 0).empty());

  const auto keys = TALVENPath::sampleAtRate(false, second, 120, 4);
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[2], (TALVENNeutralKey{0.5, 0.5f, 0, 0, 0}));
  EXPECT_EQ(TALVENPath::sampleAtRate(false, second, 120, 0.2).size(), 2u);  // the rate is at least 1 Hz
  EXPECT_EQ(TALVENPath::sampleAtRate(false, second, 120, std::numeric_limits<double>::infinity()).size(), 2u);

  const auto [lo, hi] = TALVENPath::extent({at(1, -2, 3), at(-1, 5, 0), at(0, 0, 9)});
  EXPECT_EQ(lo, (TALVENPosition{-1, -2, 0}));
  EXPECT_EQ(hi, (TALVENPosition{1, 5, 9}));
  EXPECT_EQ(TALVENPath::extent({}), (std::pair<TALVENPosition, TALVENPosition>{}));
}

}  // namespace path_test
