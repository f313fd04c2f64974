// The heat map's arithmetic against hand-made cases and, for the interpolated
// field, against a NumPy evaluation; and the view driven by clicks.
#include "core/rig_state.h"
#include "scene3d/heat_map.h"
#include "scene3d/heat_map_view.h"
#include "scene3d/space_monitor_hub.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <cmath>
#include <sstream>

namespace heat_map_test {
namespace {
// Turns decibels into a linear level: -20 dB gives 0.1 and -60 dB gives 0.001.
float db(float decibels) { return std::pow(10.0f, decibels / 20.0f); }
}  // namespace

// Rig channels count from 1 and spots from 0, so channel 3 becomes index 2 and channel 64 becomes
// 63. The spot keeps x and z: C at (0, 5, 1) lands on (0, 1), and its height of 5 is dropped.
TEST(HeatMap, SpotsOfARig) {
  const struct {
    const char* name;
    std::vector<TALVENRigSpeaker> rig;
    std::vector<HeatmapSpot> spots;
  } cases[] = {
      {"empty rig: L and R in front", {}, {{0, -0.7f, 0.2f, "L"}, {1, 0.7f, 0.2f, "R"}}},
      {"list order, height unused", {{"C", 3, 0, 5, 1}, {"L", 1, -1, 0, 1}}, {{2, 0, 1, "C"}, {0, -1, 1, "L"}}},
      {"channels outside 1 … 64 get none", {{"X", 0, 1, 0, 1}, {"Y", 65, 1, 0, 1}, {"Z", 64, 2, 0, 3}},
       {{63, 2, 3, "Z"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rigSpeakerSpots(c.rig), c.spots);
  }
}

TEST(HeatMap, CirclesOnlyAboveTheVisibleValue) {
  const std::vector<HeatmapSpot> spots = rigSpeakerSpots({});
  const struct {
    const char* name;
    float level;
    bool glows;
  } cases[] = {{"1e-7", 1e-7f, false}, {"0", 0.0f, false}, {"-60 dB", db(-60), false}, {"-70 dB", db(-70), false},
               {"-48 dB", db(-48), true}, {"0 dB", 1.0f, true}, {"above full scale", 4.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeatmapState state;
    // Channel 1 is silent in each row, so the number of glows depends on the first level alone.
    heatmapUpdate(state, {c.level, 0.0f});
    const std::vector<float> values{heatValue(state, HeatmapMode::rt, 0), heatValue(state, HeatmapMode::rt, 1)};
    const std::vector<HeatmapGlow> glows = heatmapGlows(spots, values);
    ASSERT_EQ(glows.size(), c.glows ? 1u : 0u);
    if (c.glows) {
      EXPECT_DOUBLE_EQ(glows[0].radius, 70.0 * values[0] + 18.0);
    }
  }
}

TEST(HeatMap, PeakHoldAccumulationAndReset) {
  HeatmapState state;
  heatmapUpdate(state, {1.0f, 0.1f});
  // Channel 1 gets about 0.0316 here, less than the decayed 0.1 × 0.96 = 0.096, so its held value
  // wins as well.
  heatmapUpdate(state, {0.5f, db(-30)});
  EXPECT_FLOAT_EQ(state.heat[0], 0.96f);  // falls 4 % per report, held above the new level
  EXPECT_FLOAT_EQ(state.heat[1], 0.096f);
  EXPECT_EQ(state.fieldTick, 2);
  // "accum": the loudest channel reads 1 whatever the absolute sum.
  EXPECT_FLOAT_EQ(heatValue(state, HeatmapMode::accum, 0), 1.0f);
  // The sums add up the reported levels on a scale from -60 dB at 0 to 0 dB at 1, not the held
  // peaks. Channel 1 was reported at -20 dB and -30 dB, so it has 40/60 + 30/60 = 1.167. Channel 0
  // has 1 + 0.9, the largest sum, and dividing by it gives about 0.614.
  const float second = (40.0f / 60.0f + 0.5f) / (1.0f + heatmapNormalised(0.5f));
  EXPECT_NEAR(heatValue(state, HeatmapMode::accum, 1), second, 1e-6f);
  // A channel beyond the list, or a negative one, reads as 0 instead of indexing outside it.
  EXPECT_EQ(heatValue(state, HeatmapMode::accum, 7), 0.0f);
  EXPECT_EQ(heatValue(state, HeatmapMode::rt, -1), 0.0f);
  // More channels than before extend both lists; fewer leave the rest as they are.
  heatmapUpdate(state, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(state.accum.size(), 3u);
  // An empty report still counts as a tick but shortens neither list.
  heatmapUpdate(state, {});
  EXPECT_EQ(state.heat.size(), 3u);
  EXPECT_EQ(state.fieldTick, 4);
  state.accum.clear();
  EXPECT_EQ(heatValue(state, HeatmapMode::accum, 0), 0.0f);
}

// Values outside 0 to 1 take the colour of the nearer end. In between the ramp is linear: 0.175 is
// halfway from 0 to 0.35, so red is (0.1 + 0.2) / 2 = 0.15 and green (0.25 + 0.85) / 2 = 0.55.
TEST(HeatMap, ColourRampStops) {
  const struct {
    float t;
    float r, g, b;
  } cases[] = {{-1.0f, 0.1f, 0.25f, 0.85f}, {0.0f, 0.1f, 0.25f, 0.85f},   {0.175f, 0.15f, 0.55f, 0.85f},
               {0.35f, 0.2f, 0.85f, 0.85f}, {0.7f, 0.625f, 0.85f, 0.25f}, {1.0f, 0.95f, 0.2f, 0.2f},
               {2.0f, 0.95f, 0.2f, 0.2f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    const QColor colour = heatColor(c.t);
    // QColor stores its channels as 16-bit integers, so the values come back slightly rounded.
    EXPECT_NEAR(colour.redF(), c.r, 1e-3);
    EXPECT_NEAR(colour.greenF(), c.g, 1e-3);
    EXPECT_NEAR(colour.blueF(), c.b, 1e-3);
  }
}

// The extent is the largest |x| or |z|, at least 0.1, and 1 without spots. Rings start at 0.25 and
// step by a third of the extent: for 3 they are 0.25, 1.25 and 2.25, and the next, 3.25, would lie
// outside. An extent of 0.1 ends before the first ring.
TEST(HeatMap, ExtentScaleAndRings) {
  const struct {
    const char* name;
    std::vector<HeatmapSpot> spots;
    float extent;
    std::vector<float> rings;
  } cases[] = {
      {"no spots", {}, 1.0f, {0.25f, 0.25f + 1.0f / 3, 0.25f + 2.0f / 3}},
      {"within 0.1 of the listener", {{0, 0.05f, -0.08f, "A"}}, 0.1f, {}},
      {"largest |z|", {{0, 1, -3, "A"}, {1, -2, 0, "B"}}, 3.0f, {0.25f, 1.25f, 2.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(heatmapExtent(c.spots), c.extent);
    const std::vector<float> rings = heatmapRings(c.extent);
    ASSERT_EQ(rings.size(), c.rings.size());
    for (size_t i = 0; i < rings.size(); ++i) EXPECT_NEAR(rings[i], c.rings[i], 1e-6f);
  }
  // The shorter side decides the scale, so the whole extent fits with a margin of 1.35: 300 / 0.27
  // is about 1111 pixels per unit. The extent is widened from float here to give exactly the same
  // double.
  EXPECT_DOUBLE_EQ(heatmapScale(400, 300, 0.1f), 300.0 / (2 * double(0.1f) * 1.35));
}

// Each sample is the mean of the spot values weighted by 1 / distance^2.2, with the distance held
// at 0.05 or more so that a sample on a spot does not divide by zero. The 44 samples per side run
// from edge to edge in 43 steps, row by row from the largest z down.
TEST(HeatMap, FieldMatchesNumPy) {
  const std::vector<HeatmapSpot> spots{{0, -1.5f, 1.2f, "L"}, {1, 1.5f, 1.2f, "R"}, {2, 0.0f, -2.0f, "S"},
                                       {3, 0.3f, 0.1f, "C"}};
  const std::vector<float> values{0.9f, 0.2f, 0.55f, 0.0f};
  const double width = 348, height = 310;
  const double scale = heatmapScale(width, height, heatmapExtent(spots));
  const std::vector<float> field = heatmapField(spots, values, width, height, scale);
  std::ostringstream script;
  // Seventeen digits carry a double through text unchanged, so both sides compute from the same
  // inputs.
  script.precision(17);
  script << "import numpy as np\nW, H, s = " << width << ", " << height << ", " << scale << "\nsx = np.array([";
  for (const auto& p : spots) script << double(p.x) << ",";
  script << "])\nsz = np.array([";
  for (const auto& p : spots) script << double(p.z) << ",";
  script << "])\nv = np.array([";
  for (float x : values) script << double(x) << ",";
  script << R"PY(])
idx = np.arange(44) / 43.0 - 0.5
x = idx[None, :] * 2 * (W / 2) / s
z = -idx[:, None] * 2 * (H / 2) / s
d = np.hypot(x[..., None] - sx, z[..., None] - sz)
w = 1.0 / np.maximum(d, 0.05) ** 2.2
f = (w * v).sum(-1) / w.sum(-1)
print(' '.join('%.9f' % q for q in f.ravel()))
)PY";
  std::string printed;
  ASSERT_EQ(testenv::runPython(script.str(), &printed), 0);
  std::istringstream numbers(printed);
  for (size_t i = 0; i < field.size(); ++i) {
    double expected = 0;
    ASSERT_TRUE(numbers >> expected) << i;
    ASSERT_NEAR(field[i], expected, 1e-6) << "sample " << i;
  }
  // With no spots the weights would sum to zero, so the field is expected as zeros and not as NaN.
  EXPECT_EQ(heatmapField({}, {}, width, height, scale), std::vector<float>(44 * 44, 0.0f));
}

TEST(HeatMapView, ClicksChangeModeStyleAndResetFollowsTheHub) {
  TALVEN_RIG_SPEAKERS.clear();
  SpaceMonitorHub hub;
  HeatmapView view(hub);
  view.resize(420, 420);
  view.show();
  // A child widget counts as visible only while its window is shown, so the reset button checks
  // need the view on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_FALSE(view.resetButton()->isVisible());
  hub.setLevels({1.0f, 0.01f});
  EXPECT_EQ(view.state().fieldTick, 1);
  QTest::mouseClick(view.modeButton(HeatmapMode::accum), Qt::LeftButton);
  EXPECT_EQ(view.mode(), HeatmapMode::accum);
  ASSERT_TRUE(view.resetButton()->isVisible());
  QTest::mouseClick(view.styleButton(HeatmapStyle::fields), Qt::LeftButton);
  EXPECT_EQ(view.style(), HeatmapStyle::fields);
  QTest::mouseClick(view.resetButton(), Qt::LeftButton);
  EXPECT_EQ(heatValue(view.state(), view.mode(), 0), 0.0f);
  // No reports, no change: nothing decays on its own.
  const HeatmapState before = view.state();
  // Waiting runs the event loop, which gives a timer in the view the chance to fire.
  QTest::qWait(50);
  EXPECT_EQ(view.state().heat, before.heat);
  // Channel 1 reads 1 only because the reset emptied the sums. With the first report still in them
  // it would read (1/3 + 1) / (1 + 2/3) = 0.8.
  hub.setLevels({0.1f, 1.0f});
  EXPECT_FLOAT_EQ(heatValue(view.state(), view.mode(), 1), 1.0f);
  QTest::mouseClick(view.modeButton(HeatmapMode::rt), Qt::LeftButton);
  EXPECT_FALSE(view.resetButton()->isVisible());
}

}  // namespace heat_map_test
