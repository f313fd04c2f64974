/*
 * Checks how loud each speaker of a rig plays for a source at a point. The distance law is tested
 * first against values worked out by hand, then the split of a spread source into two points, and
 * last the combined panning, which must keep unit power and agree with the same law computed in
 * numpy. The table tests build small rigs of their own, while the sweep and the numpy comparison
 * use kRig, whose order fixes the index of each gain. Whether the centre speaker is skipped is a
 * global switch, and the test that needs it off changes it through a guard object.
 */
#include "core/rig_gains.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace rig_gains_test {
namespace {

// A 7.1.4 rig in scene units: ear-level ring of radius 2, four height speakers.
const std::vector<TALVENRigSpeaker> kRig{
    {"L", 1, -1.0f, 0, 1.73f},   {"R", 2, 1.0f, 0, 1.73f},     {"C", 3, 0, 0, 2.0f},
    {"LFE", 4, 0, -0.5f, 2.0f},  {"Lss", 5, -2.0f, 0, 0},      {"Rss", 6, 2.0f, 0, 0},
    {"Lrs", 7, -1.41f, 0, -1.41f}, {"Rrs", 8, 1.41f, 0, -1.41f}, {"Ltf", 9, -1.0f, 1.5f, 1.0f},
    {"Rtf", 10, 1.0f, 1.5f, 1.0f}, {"Ltb", 11, -1.0f, 1.5f, -1.0f}, {"Rtb", 12, 1.0f, 1.5f, -1.0f},
};

// Adds the squares, so gains normalised to constant power give 1: 0.6 and 0.8 make 0.36 + 0.64. An
// empty list gives 0.
float power(const std::vector<float>& gains) {
  float sum = 0;
  for (float g : gains) sum += g * g;
  return sum;
}

// Holds the global switch at a value for one scope. The destructor sets true rather than the value
// found before, so code outside a guard has to expect true. It also runs when a failed ASSERT
// leaves the test early.
struct SkipCentre {
  explicit SkipCentre(bool on) { skipCentreSpeaker = on; }
  ~SkipCentre() { skipCentreSpeaker = true; }
};

}  // namespace

TEST(RigGains, DistanceGainRules) {
  const TALVENRigSpeaker front{"L", 1, 0, 0, 1}, back{"R", 2, 0, 0, -1};
  struct Case {
    const char* what;
    std::vector<TALVENRigSpeaker> rig;
    float x, y, z, focus;
    std::vector<float> gains;
  };
  // Two equal gains at unit power are 1/√2 each, because 2 · h² = 1.
  const float h = 1 / std::sqrt(2.0f);
  // The raw gain is distance to the power of −focus, and all gains are then divided by the root of
  // their summed squares. With distances 1 and 3, focus 1 gives 1 and 1/3, which normalise to
  // 3/√10 and 1/√10; focus 3 gives 1 and 1/27, hence 27/√730 and 1/√730. In the half fade the raw
  // gains are 1 and 0.5, which become 2/√5 and 1/√5.
  const Case cases[] = {
      {"one speaker", {front}, 5, 1, 2, 2, {1}},
      {"equal distance", {front, back}, 0, 0, 0, 2, {h, h}},
      // 1/0.1² against 1/1²: 100 : 1, not infinity
      {"on a speaker", {front, {"R", 2, 0, 0, 2}}, 0, 0, 1, 2, {100 / std::sqrt(10001.0f), 1 / std::sqrt(10001.0f)}},
      {"focus 1", {front, {"R", 2, 0, 0, 3}}, 0, 0, 0, 1, {3 / std::sqrt(10.0f), 1 / std::sqrt(10.0f)}},
      {"focus 3", {front, {"R", 2, 0, 0, 3}}, 0, 0, 0, 3, {27 / std::sqrt(730.0f), 1 / std::sqrt(730.0f)}},
      {"LFE in any case", {front, {"lfe", 2, 0, 0, 1}, {"LFE2", 3, 0, 0, 1}, {"SubLfe", 4, 0, 0, 1}}, 0, 0, 0, 2,
       {1, 0, 0, 0}},
      {"centre skipped, Cs not", {{"c", 1, 0, 0, 1}, {"Cs", 2, 0, 0, -1}}, 0, 0, 0, 2, {0, 1}},
      {"LFE and centre only", {{"LFE", 1, 0, 0, 1}, {"C", 2, 0, 0, 1}}, 0, 0, 0, 2, {0, 0}},
      {"no speakers", {}, 0, 0, 0, 2, {}},
      // floor speaker and height speaker equidistant: the height one gets half at y = −0.45
      {"height fade half", {{"L", 1, 0, -0.45f, 1}, {"Ltf", 2, 0, -0.45f + 1.0f, 0}}, 0, -0.45f, 0, 2,
       {2 / std::sqrt(5.0f), 1 / std::sqrt(5.0f)}},
      {"height fade full", {{"L", 1, 0, -0.6f, 1}, {"Ltf", 2, 0, 1, 0}}, 0, -0.6f, 0, 2, {1, 0}},
      {"y 0.5 is not height", {{"L", 1, 0, 0.5f, 1}}, 0, -0.6f, 0, 2, {1}},
      {"above -0.4 no fade", {{"L", 1, 0, -0.4f, 1}, {"Ltf", 2, 0, 0.6f, 0}}, 0, -0.4f, 0, 2, {h, h}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> gains = speakerDistanceGains(c.rig, c.x, c.y, c.z, c.focus);
    // The sizes must agree before the loop indexes both lists. For the empty rig this is the whole
    // check.
    ASSERT_EQ(gains.size(), c.gains.size());
    for (size_t i = 0; i < gains.size(); ++i) EXPECT_NEAR(gains[i], c.gains[i], 2e-6f) << "speaker " << i;
  }
}

TEST(RigGains, CentreSpeakerWhenNotSkipped) {
  SkipCentre off(false);
  // Alone in its rig, the centre speaker takes full power here; with the switch on, the table
  // above expects 0 for it.
  const std::vector<float> gains = speakerDistanceGains(std::vector<TALVENRigSpeaker>{{"C", 1, 0, 0, 1}}, 0, 0, 0, 2);
  EXPECT_EQ(gains, std::vector<float>{1.0f});
}

TEST(RigGains, UnitPowerEverywhere) {
  // The spreads lie on both sides of the 0.001 limit, and 1.7 goes past the clamp at 1. The grid
  // steps are exact in binary, so the loops hit 0 and their end values.
  for (float spread : {0.0f, 0.0005f, 0.3f, 1.0f, 1.7f}) {
    for (float x = -3; x <= 3; x += 0.75f)
      for (float y = -1; y <= 2; y += 0.5f)
        for (float z = -3; z <= 3; z += 0.75f) {
          SCOPED_TRACE(testing::Message() << "spread " << spread << " at " << x << ", " << y << ", " << z);
          // Each point of a spread pair has unit power by itself, so adding both in power gives 2;
          // this holds only because the sum is normalised once more.
          EXPECT_NEAR(power(rigPanGains(kRig, x, y, z, spread, 2.0f)), 1.0f, 1e-5f);
          EXPECT_EQ(rigPanGains(kRig, x, y, z, spread, 2.0f)[3], 0.0f);  // LFE never
          EXPECT_EQ(rigPanGains(kRig, x, y, z, spread, 2.0f)[2], 0.0f);  // centre skipped
        }
  }
}

TEST(RigGains, SpreadPairs) {
  struct Case {
    float x, y, z, spread;
    TALVENPosition left, right;
  };
  // The two points lie w to either side of the source, at right angles to its direction in the x-z
  // plane, with w = max(distance, 0.3) · spread · 0.5. For (0, 0, -2) and spread 1, w is 1 and the
  // direction (z/e, -x/e) is (-1, 0), so left ends at x = 1.
  const Case cases[] = {
      {0, 0, -2, 1, {1, 0, -2}, {-1, 0, -2}},        // the pair of a source behind
      {3, 0.5f, 4, 0.4f, {2.2f, 0.5f, 4.6f}, {3.8f, 0.5f, 3.4f}},  // w = 5·0.4·0.5 = 1
      {0.1f, 0, 0, 1, {0.1f, 0, 0.15f}, {0.1f, 0, -0.15f}},         // width floor 0.3
      {0, 2, 0, 1, {-0.15f, 2, 0}, {0.15f, 2, 0}},     // above the listener: along x
      {1, 0, 0, -0.5f, {1, 0, 0}, {1, 0, 0}},           // spread clamped to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z << " spread " << c.spread);
    const TALVENSpreadPair pair = spreadPositions(c.x, c.y, c.z, c.spread);
    for (const auto& [got, want] : {std::pair{pair.left, c.left}, {pair.right, c.right}}) {
      EXPECT_NEAR(got.x, want.x, 1e-5f);
      EXPECT_NEAR(got.y, want.y, 1e-5f);
      EXPECT_NEAR(got.z, want.z, 1e-5f);
    }
  }
  // Spread at or below 0.001 pans the point itself.
  EXPECT_EQ(rigPanGains(kRig, 0.3f, 0.2f, 1.1f, 0.001f, 2), speakerDistanceGains(kRig, 0.3f, 0.2f, 1.1f, 2));
  // Just above the limit the pair is already in use: the distance is about 1.14, so the points
  // move by 1.14 · 0.002 · 0.5, roughly 0.0011, which is enough to change a gain.
  EXPECT_NE(rigPanGains(kRig, 0.3f, 0.2f, 1.1f, 0.002f, 2), speakerDistanceGains(kRig, 0.3f, 0.2f, 1.1f, 2));
}

TEST(RigGains, MatchAnIndependentPanner) {
  // The panning law written again in numpy (double precision) as the judge.
  std::ostringstream script;
  script << "import numpy as np\nrig = [";
  // Writing the rig from kRig keeps positions and order equal on both sides. The comma left after
  // the last speaker is valid Python.
  for (const auto& s : kRig) script << "('" << s.name << "'," << s.x << "," << s.y << "," << s.z << "),";
  script << R"PY(]
pos = np.array([[s[1], s[2], s[3]] for s in rig])
def dist(x, y, z, p):
    h = 1.0 if y >= -0.4 else (0.0 if y <= -0.5 else (y + 0.5) / 0.1)
    d = np.maximum(np.linalg.norm(pos - [x, y, z], axis=1), 0.1)
    g = d ** -p * np.where(pos[:, 1] > 0.5, h, 1.0)
    g[[('LFE' in s[0].upper()) or s[0].upper() == 'C' for s in rig]] = 0
    n = np.sqrt((g * g).sum())
    return g / n if n > 0 else g
def pan(x, y, z, spread, p):
    if spread <= 0.001:
        return dist(x, y, z, p)
    e = np.hypot(x, z)
    w = max(e, 0.3) * min(max(spread, 0), 1) * 0.5
    ux, uz = (z / e, -x / e) if e > 0.0001 else (1.0, 0.0)
    c = np.hypot(dist(x - w * ux, y, z - w * uz, p), dist(x + w * ux, y, z + w * uz, p))
    return c / np.sqrt((c * c).sum())
for case in [(0, 0, -2, 1, 2), (0.5, 0, 1.5, 0.6, 2), (-1, 1, 0, 0.25, 1.5), (2, -0.45, 0.3, 1, 3),
             (0.2, 0.1, 0.4, 0, 2), (0, 0, 0, 1, 2)]:
    print(' '.join('%.9g' % g for g in pan(*case)))
)PY";
  std::string printed;
  // When the script fails, for instance because numpy is not installed, there is nothing to
  // compare.
  ASSERT_EQ(testenv::runPython(script.str(), &printed), 0);
  std::istringstream lines(printed);
  // Must repeat the script's case list in the same order, because the printed lines are matched to
  // these rows by position alone.
  const float cases[][5] = {{0, 0, -2, 1, 2}, {0.5f, 0, 1.5f, 0.6f, 2}, {-1, 1, 0, 0.25f, 1.5f},
                            {2, -0.45f, 0.3f, 1, 3}, {0.2f, 0.1f, 0.4f, 0, 2}, {0, 0, 0, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", " << c[2] << " spread " << c[3]);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream values(line);
    const std::vector<float> gains = rigPanGains(kRig, c[0], c[1], c[2], c[3], c[4]);
    for (size_t i = 0; i < gains.size(); ++i) {
      float expected = 0;
      // A line with too few numbers stops the test here instead of comparing a gain with a
      // leftover value.
      ASSERT_TRUE(values >> expected);
      EXPECT_NEAR(gains[i], expected, 2e-5f) << kRig[i].name;
    }
  }
}

}  // namespace rig_gains_test
