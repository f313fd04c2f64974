// The closed-form motion figures against an independent float32 reference
// (NumPy, every operation rounded to float32), the alias and placement cases,
// and the evaluation's promise not to allocate.
#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"
#include "support/allocation_counter.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace pattern_figures_test {
namespace {

// Distance in representable floats between two finite floats.
int64_t ulpDistance(float a, float b) {
  auto ordered = [](float v) {
    int32_t i;
    std::memcpy(&i, &v, sizeof i);
    return i < 0 ? int64_t{INT32_MIN} - i : int64_t{i};
  };
  return std::llabs(ordered(a) - ordered(b));
}

TALVENPosition placed(std::string_view id, const PatternParams& params, float phase) {
  const TALVENResolvedPattern r = resolvePattern(id, params);
  return patternPosition(r.id, r.params, phase);
}

PatternParams with(float radius, float height, float dir, float a = 3, float b = 2) {
  PatternParams q;
  q.radius = radius, q.height = height, q.dir = dir, q.a = a, q.b = b;
  return q;
}

void expectNear(const TALVENPosition& got, const TALVENPosition& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

}  // namespace

// Every catalogue id and every base id at 16 phases with three parameter sets
// (ping-pong, dir 2 and −1, tilts about all axes, stretches, offsets). Sine and
// cosine of the two sides may differ by an ulp, so a value agrees within 4 ulps
// of itself or of the figure's radius, whichever is larger: a point near zero
// is a sum of terms of the figure's size. A hashed value may move by what one
// ulp of the sine inside the hash moves it; the reference measures that.
TEST(PatternFigures, AgreeWithTheFloat32Reference) {
  std::string printed;
  ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/project/pattern_reference.py"), "figures", &printed), 0);
  std::istringstream lines(printed);
  std::set<std::string> seen;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string id;
    PatternParams q;
    float phase = 0, want[3], slack[3];
    in >> id >> q.radius >> q.height >> q.dir >> q.a >> q.b >> q.offX >> q.offZ >> q.tiltX >> q.tiltY >> q.tiltZ >>
        q.stretchX >> q.stretchY >> q.stretchZ >> phase >> want[0] >> want[1] >> want[2] >> slack[0] >> slack[1] >>
        slack[2];
    ASSERT_TRUE(in) << line;
    seen.insert(id);
    const TALVENPosition got = placed(id, q, phase);
    const float g[3] = {got.x, got.y, got.z};
    for (int c = 0; c < 3; ++c) {
      const float scale = std::max(std::fabs(want[c]), q.radius);
      const float ulp = std::nextafter(scale, INFINITY) - scale;
      EXPECT_LE(std::fabs(g[c] - want[c]), slack[c] + 4 * ulp)
          << line << "\ncomponent " << c << ": got " << g[c] << ", " << ulpDistance(g[c], want[c]) << " ulps away";
    }
  }
  // The reference covers the catalogue and the base ids only aliases show.
  std::set<std::string> expected = {"lissajous", "rose", "hypo", "hypo3d", "trochoid", "star"};
  for (const TALVENPatternCategory& category : patternCatalogue())
    for (std::string_view id : category.ids) expected.emplace(id);
  EXPECT_EQ(expected.size(), 13u * 12u + 6u) << "an id repeats in the catalogue";
  EXPECT_EQ(seen, expected);
}

TEST(PatternFigures, AliasesFixTheShapeTheyName) {
  struct Case {
    const char* id;
    float a, b;  // the track's
    const char* base;
    float wantA, wantB;
  };
  const Case cases[] = {
      {"liss3d", 5, 0, "liss3d", 3, 2},        {"torusknot", 9, 9, "torusknot", 2, 3},
      {"lissajous", 5, 0, "lissajous", 5, 0},  {"rose5", 1, 4, "rose", 5, 4},
      {"deltoid", 1, 7, "hypo", 3, 7},         {"astroid", 1, 7, "hypo", 4, 7},
      {"hypocycloid", 1, 7, "hypo", 5, 7},     {"liss54", 1, 1, "lissajous", 5, 4},
      {"no_such_pattern", 6, 1, "no_such_pattern", 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const TALVENResolvedPattern r = resolvePattern(c.id, with(0.7f, 0, 1, c.a, c.b));
    EXPECT_EQ(r.id, c.base);
    EXPECT_EQ(r.params.a, c.wantA);
    EXPECT_EQ(r.params.b, c.wantB);
    EXPECT_EQ(r.params.radius, 0.7f);
  }
  // lissajous with b = 0 is a flat line along x.
  for (float p = 0; p < 1; p += 0.0625f) EXPECT_EQ(placed("lissajous", with(0.7f, 0, 1, 5, 0), p).z, 0) << p;
}

TEST(PatternFigures, PlacementCases) {
  // Pairs of placements that must give the same point.
  struct Same {
    const char* what;
    const char* id1;
    PatternParams q1;
    float p1;
    const char* id2;
    PatternParams q2;
    float p2;
  };
  const Same same[] = {
      {"hypo clamps a to 2.5", "hypo", with(0.8f, 0, 1, 1), 0.3f, "hypo", with(0.8f, 0, 1, 2.5f), 0.3f},
      {"liss3d ignores the track's shape", "liss3d", with(0.8f, 0, 1, 5, 0), 0.3f, "liss3d", with(0.8f, 0, 1, 3, 2),
       0.3f},
      {"ping-pong turns back at the middle", "circle", with(0.8f, 0, 0), 0.25f, "circle", with(0.8f, 0, 0), 0.75f},
      {"ping-pong runs at speed 1", "circle", with(0.8f, 0, 0), 0.2f, "circle", with(0.8f, 0, 1), 0.4f},
      {"dir 2 turns twice", "circle", with(0.8f, 0, 2), 0.1f, "circle", with(0.8f, 0, 1), 0.2f},
      {"the square walk returns to its start", "box_h", with(0.8f, 0, 0), 0.5f, "box_h", with(0.8f, 0, 1), 0},
      {"a phase that is no number counts as 0", "box_v", with(0.8f, 0, 1), NAN, "box_v", with(0.8f, 0, 1), 0},
      {"an endless phase counts as 0", "sweep_walls", with(0.8f, 0, 1), INFINITY, "sweep_walls", with(0.8f, 0, 1),
       0},
  };
  for (const Same& c : same) {
    SCOPED_TRACE(c.what);
    expectNear(placed(c.id1, c.q1, c.p1), placed(c.id2, c.q2, c.p2), 1e-6f);
  }
  // hypo3d rolls with the clamped a but rises with the raw one.
  const TALVENPosition raw = placed("hypo3d", with(0.8f, 0, 1, 1), 0.3f);
  const TALVENPosition clamped = placed("hypo3d", with(0.8f, 0, 1, 2.5f), 0.3f);
  EXPECT_EQ(raw.x, clamped.x);
  EXPECT_NE(raw.y, clamped.y);

  // Points worked out by hand.
  PatternParams tilted = with(0.7f, 0.3f, 1);
  tilted.offX = 0.5f, tilted.tiltZ = 90;
  struct Point {
    const char* what;
    const char* id;
    PatternParams q;
    float phase;
    TALVENPosition want;
  };
  const Point points[] = {
      {"an unknown id stands at the height, then is placed", "no_such_pattern", tilted, 0.4f, {0.5f - 0.3f, 0, 0}},
      {"orbitfall with h 0 starts at 1", "orbitfall", with(1, 0, 1), 0, {1, 1, 0}},
      {"orbitfall with h 0 ends at -1", "orbitfall", with(1, 0, 1), 1, {1, -1, 0}},
      {"orbitfall with h -0.5 starts at 0.5", "orbitfall", with(1, -0.5f, 1), 0, {1, 0.5f, 0}},
      {"orbitfall with h -0.5 ends at -0.5", "orbitfall", with(1, -0.5f, 1), 1, {1, -0.5f, 0}},
      {"the flat figures take y from the height", "circle", with(0.7f, 0.4f, 1), 0.25f, {0, 0.4f, 0.7f}},
  };
  for (const Point& c : points) {
    SCOPED_TRACE(c.what);
    expectNear(placed(c.id, c.q, c.phase), c.want, 1e-6f);
  }
}

TEST(PatternFigures, RampsFollowThePhaseWhateverTheDirection) {
  for (const char* id : {"pass_lr", "pass_rl", "pass_fb", "pass_bf", "pass_diag", "pass_cross", "pass_over",
                         "pass_under", "pass_arc", "pass_zoom", "pass_strafe", "pass_swoop", "rise", "zigzag",
                         "stagger", "step", "holdjump"}) {
    SCOPED_TRACE(id);
    for (float p = 0.03f; p < 1; p += 0.1f) {
      const TALVENPosition forward = placed(id, with(0.8f, 0.2f, 1), p);
      EXPECT_EQ(placed(id, with(0.8f, 0.2f, 2), p), forward) << p;
      EXPECT_EQ(placed(id, with(0.8f, 0.2f, -1), p), forward) << p;
    }
  }
}

// stutter holds each random point for 1/8 of the cycle, scatter for 1/16; rain
// drops three times, each from y = r to y = -r at one hashed spot.
TEST(PatternFigures, HashedFiguresHoldTheirPoints) {
  const PatternParams q = with(0.8f, 0.1f, 1);
  for (const auto& [id, holds] : {std::pair{"stutter", 8}, {"scatter", 16}, {"rain", 3}}) {
    SCOPED_TRACE(id);
    TALVENPosition before{};
    for (int k = 0; k < holds; ++k) {
      const float start = float(k) / float(holds), end = float(k + 1) / float(holds) - 0.001f;
      const TALVENPosition first = placed(id, q, start), last = placed(id, q, end);
      EXPECT_EQ(first.x, last.x) << k;
      EXPECT_EQ(first.z, last.z) << k;
      if (std::string_view(id) == "rain") {
        EXPECT_NEAR(first.y, q.radius, 1e-6f) << k;
        EXPECT_NEAR(last.y, -q.radius, 0.01f) << k;
      } else {
        EXPECT_EQ(first.y, last.y) << k;
      }
      if (k > 0) {
        EXPECT_NE(first.x, before.x) << k;
      }
      before = first;
    }
  }
}

TEST(PatternFigures, EvaluationDoesNotAllocate) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  const PatternParams q = with(0.8f, 0.1f, 0);
  const int64_t before = testalloc::allocationsOnThisThread();
  float sum = 0;
  for (const TALVENPatternCategory& category : patternCatalogue())
    for (std::string_view id : category.ids)
      for (float p = 0; p < 1; p += 0.125f) sum += placed(id, q, p).x;
  EXPECT_EQ(testalloc::allocationsOnThisThread(), before);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace pattern_figures_test
