// The stateful motion generators against an independent float32 reference
// (NumPy), their listed behaviours, and the per-tick advance through a store.
#include "project/pattern_figures.h"
#include "project/pattern_store.h"
#include "project/stateful_pattern.h"
#include "support/allocation_counter.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace stateful_pattern_test {
namespace {

constexpr float kStep = statefulPatternStep;
constexpr float kTick = 0.033333335f;  // the driver's credit per tick

std::string reference(const char* mode) {
  std::string printed;
  EXPECT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/project/pattern_reference.py"), mode, &printed), 0);
  return printed;
}

// Within 4 ulps of the value or of the scale, whichever is larger (see the
// figure test: sines of the two sides may differ by an ulp).
void expectClose(float got, float want, float scale, const std::string& where) {
  const float m = std::max(std::fabs(want), scale);
  EXPECT_LE(std::fabs(got - want), 4 * (std::nextafter(m, INFINITY) - m)) << where << ": got " << got;
}

PatternParams radius(float r) {
  PatternParams q;
  q.radius = r;
  return q;
}

}  // namespace

TEST(StatefulPatterns, DrawsEqualTheReferenceBitForBit) {
  std::istringstream lines(reference("draws"));
  uint64_t seed = PatternState{}.seed;
  int count = 0;
  for (uint64_t wantSeed = 0; lines >> wantSeed; ++count) {
    float wantU = 0;
    ASSERT_TRUE(lines >> wantU);
    const float u = patternRandomDraw(seed);
    ASSERT_EQ(seed, wantSeed) << "draw " << count;
    ASSERT_EQ(u, wantU) << "draw " << count;
  }
  EXPECT_EQ(count, 10000);
}

// 600 steps of every generator from a fresh state with a new beat every 50
// steps: outputs, the state's vectors, its seed and its running time.
TEST(StatefulPatterns, GeneratorsFollowTheReference) {
  std::istringstream lines(reference("stateful"));
  std::map<std::string, PatternState> states;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string id;
    float scale = 0, out[3], pos[3], vel[3], phase = 0;
    int64_t step = 0, beat = 0;
    uint64_t seed = 0;
    in >> id >> scale >> step >> beat >> out[0] >> out[1] >> out[2] >> pos[0] >> pos[1] >> pos[2] >> vel[0] >> vel[1] >>
        vel[2] >> seed >> phase;
    ASSERT_TRUE(in) << line;
    PatternState& s = states[id];
    const TALVENPosition got = stepStatefulPattern(id, s, beat, kStep, scale);
    const float g[3] = {got.x, got.y, got.z}, p[3] = {s.pos.x, s.pos.y, s.pos.z}, v[3] = {s.vel.x, s.vel.y, s.vel.z};
    for (int c = 0; c < 3; ++c) {
      expectClose(g[c], out[c], scale, line + " output");
      expectClose(p[c], pos[c], scale, line + " pos");
      expectClose(v[c], vel[c], scale, line + " vel");
    }
    ASSERT_EQ(s.seed, seed) << line;
    ASSERT_EQ(s.phase, phase) << line;
  }
  EXPECT_EQ(states.size(), statefulPatternIds().size());
}

TEST(StatefulPatterns, OscillatorsAndRestingGenerators) {
  PatternState pendulum;
  TALVENPosition out;
  for (int i = 0; i < 60; ++i) out = stepStatefulPattern("pendulum", pendulum, 0, kStep, 1);
  EXPECT_NEAR(out.x, std::sin(1.0f), 1e-6f);
  EXPECT_EQ(out.y, 0);
  EXPECT_EQ(out.z, 0);

  PatternState breathe, spring;
  for (int i = 0; i < 3000; ++i) {
    const TALVENPosition b = stepStatefulPattern("breathe", breathe, 0, kStep, 0.9f);
    ASSERT_LE(b.z, 0) << i;
    ASSERT_GE(b.z, -0.9f) << i;
    ASSERT_EQ(stepStatefulPattern("spring", spring, i / 30, kStep, 0.9f), TALVENPosition{}) << i;
  }
}

// Falling from 0 under 0.98 units/s², the ball reaches -R after √(2R/0.98) s;
// it bounces back with 80 % of its speed, so it rises 0.64 of the drop.
TEST(StatefulPatterns, BallFallsAndBounces) {
  const float R = 0.6f;
  PatternState s;
  int steps = 0;
  TALVENPosition at;
  do {
    at = stepStatefulPattern("gbounce", s, 0, kStep, R);
    ++steps;
  } while (at.y > -R && steps < 10000);
  EXPECT_EQ(at.y, -R);
  EXPECT_NEAR(steps * kStep, std::sqrt(2 * R / 0.98f), kStep);
  float apex = at.y;
  for (int i = 0; i < 1000 && s.vel.y > 0; ++i) apex = stepStatefulPattern("gbounce", s, 0, kStep, R).y;
  EXPECT_NEAR(apex, -R + 0.64f * R, 0.02f * R);
}

// The random jumps hold between beats; brownian keeps y within ±R/2,
// glitchjump within ±R.
TEST(StatefulPatterns, JumpsHoldBetweenBeats) {
  const float R = 0.8f;
  for (const auto& [id, yBound] : {std::pair{"brownian", R / 2}, {"glitchjump", R}}) {
    SCOPED_TRACE(id);
    PatternState s;
    TALVENPosition previous{};
    float highestY = 0;
    for (int beat = 0; beat < 40; ++beat) {
      const TALVENPosition jump = stepStatefulPattern(id, s, beat, kStep, R);
      for (int i = 0; i < 30; ++i) ASSERT_EQ(stepStatefulPattern(id, s, beat, kStep, R), jump) << beat;
      EXPECT_NE(jump, previous) << beat;
      EXPECT_LE(std::fabs(jump.x), R);
      EXPECT_LE(std::fabs(jump.y), yBound);
      EXPECT_LE(std::fabs(jump.z), R);
      highestY = std::max(highestY, std::fabs(jump.y));
      previous = jump;
    }
    EXPECT_GT(highestY, 0.75f * yBound) << "the jumps use their whole range";
  }
}

TEST(StatefulPatterns, LorenzStartsOffTheOriginAndStaysInRange) {
  const float R = 0.7f, h = 0.5f * kStep;
  PatternState s;
  stepStatefulPattern("lorenz", s, 0, kStep, R);
  EXPECT_EQ(s.pos, (TALVENPosition{0.1f + 10 * (0 - 0.1f) * h, (28 * 0.1f) * h, 0}));
  for (int i = 0; i < 100000; ++i) {
    const TALVENPosition out = stepStatefulPattern("lorenz", s, 0, kStep, R);
    ASSERT_TRUE(std::fabs(out.x) <= R && std::fabs(out.y) <= R && std::fabs(out.z) <= R) << i;
  }
  EXPECT_GT(std::fabs(s.pos.z), 1) << "it reached the attractor";
}

TEST(StatefulPatterns, OtherIdsLeaveTheStateAlone) {
  PatternState s;
  s.pos = {0.1f, 0.2f, 0.3f};
  s.phase = 2;
  const PatternState before = s;
  for (const char* id : {"circle", "liss12", "", "Pendulum"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(isStatefulPattern(id));
    EXPECT_EQ(stepStatefulPattern(id, s, 3, kStep, 1), s.pos);
    EXPECT_EQ(s, before);
  }
  for (std::string_view id : statefulPatternIds()) EXPECT_TRUE(isStatefulPattern(id)) << id;
}

TEST(StatefulPatterns, AdvanceSpendsWholeStepsOfTheCredit) {
  PatternParams q = radius(0.8f);
  q.height = 5, q.dir = 0, q.offX = 0.25f, q.offZ = -0.5f, q.stretchY = 2;
  TALVENPatternStore store;

  // No credit: no step; the last output (none yet) is placed, and the fresh
  // state is stored.
  EXPECT_EQ(advanceStatefulPattern(store, "trk_a", "chaoliss", q, 0, 0), (TALVENPosition{0.25f, 0, -0.5f}));
  EXPECT_EQ(store.states().size(), 1u);
  EXPECT_EQ(store.state("trk_a"), PatternState{});
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    advanceStatefulPattern(store, "trk_a", "chaoliss", q, 0, bad);
    EXPECT_EQ(store.state("trk_a"), PatternState{}) << bad;
  }

  // Ticks run whole steps and carry the rest; the output is placed without
  // ping-pong or height.
  float spent = 0;
  for (int tick = 0; tick < 30; ++tick) {
    const TALVENPosition placed = advanceStatefulPattern(store, "trk_a", "chaoliss", q, 0, kTick);
    const PatternState s = store.state("trk_a");
    EXPECT_EQ(placed, (TALVENPosition{s.lastPos.x + 0.25f, 2 * s.lastPos.y, s.lastPos.z - 0.5f}));
    EXPECT_GE(s.acc, 0);
    EXPECT_LT(s.acc, kStep);
    spent = s.phase;
  }
  EXPECT_NEAR(spent, 30 * kTick, kStep);

  // A huge credit, as after a long pause, runs at most half a second of steps.
  TALVENPatternStore paused;
  advanceStatefulPattern(paused, "trk_a", "pendulum", q, 0, 1e6f);
  advanceStatefulPattern(store, "trk_b", "pendulum", q, 0, statefulPatternCreditCap);
  EXPECT_EQ(paused.state("trk_a").phase, store.state("trk_b").phase);
  EXPECT_LE(paused.state("trk_a").phase, 60 * kStep);
}

TEST(StatefulPatterns, FreshStatesRepeatAndStatesSurvivePatternChanges) {
  TALVENPatternStore store;
  const PatternParams q = radius(0.8f);
  for (int tick = 0; tick < 200; ++tick) {
    const int64_t beat = tick / 15;
    EXPECT_EQ(advanceStatefulPattern(store, "trk_a", "jitterorbit", q, beat, kTick),
              advanceStatefulPattern(store, "trk_b", "jitterorbit", q, beat, kTick));
  }

  for (int tick = 0; tick < 300; ++tick) advanceStatefulPattern(store, "trk_c", "lorenz", q, 0, kTick);
  const PatternState lorenz = store.state("trk_c");
  ASSERT_GT(std::fabs(lorenz.pos.y), 1);
  advanceStatefulPattern(store, "trk_c", "drift", q, 0, kTick);
  const PatternState drift = store.state("trk_c");
  // drift moves x and z a little from the attractor point and keeps y.
  EXPECT_EQ(drift.pos.y, lorenz.pos.y);
  EXPECT_NE(drift.pos.x, lorenz.pos.x);
  EXPECT_LE(std::fabs(drift.pos.x - lorenz.pos.x), 5 * kStep * q.radius * 0.3f);
  EXPECT_NE(drift.seed, lorenz.seed);
}

TEST(StatefulPatterns, AdvanceOfAStoredTrackDoesNotAllocate) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  TALVENPatternStore store;
  const PatternParams q = radius(0.8f);
  advanceStatefulPattern(store, "trk_a", "rndwalk", q, 0, kTick);
  const int64_t before = testalloc::allocationsOnThisThread();
  for (int tick = 0; tick < 100; ++tick) advanceStatefulPattern(store, "trk_a", "rndwalk", q, tick / 10, kTick);
  EXPECT_EQ(testalloc::allocationsOnThisThread(), before);
}

}  // namespace stateful_pattern_test
