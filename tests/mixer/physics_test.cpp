// The physics readout, the Doppler estimate, the bypass switch and the presets.
#include "core/player_state.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"
#include "support/log_capture.h"
#include "support/player_tracks_reset.h"

#include <cmath>

namespace physics_test {
namespace {

class Physics : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    worldEnabled = false;
    roomShape.clear();
    worldScale = 5.0;
    distanceRolloff = 1.0f;
    physicsDopplerOn = false;
    physicsDelayOn = false;
    physicsBypass = false;
    physicsLastDistance.clear();
    physicsLastTime.clear();
    physicsDopplerShift.clear();
    testenv::clearPlayerTracks();
    engineSetPositionHook.clear();
    spaceMonitorPhysBypassHook.clear();
  }
  // The world push of a project with a room and the distance switch at level L dB.
  static void distanceLevel(double levelDB) {
    distanceRolloff = static_cast<float>(std::pow(10.0, levelDB / 20.0) - 1.0);
  }
};

TEST_F(Physics, ReadoutOfDistanceGainAndDelay) {
  struct Row {
    const char* what;
    TALVENPosition p;
    double levelDB;  // 0: distance loss off
    bool delay, bypass;
    double distanceM, gainDB, delayMS;
    bool active;
  };
  const Row rows[] = {
      {"inside one unit", {0.6f, 0, 0.7f}, 12, false, false, 4.61, 0.0, 0.0, true},
      {"two units at 3 dB", {0, 2, 0}, 3, false, false, 10.0, -3.0, 0.0, true},
      {"two units at 6 dB", {2, 0, 0}, 6, false, false, 10.0, -6.0, 0.0, true},
      {"no distance loss", {0, 0, 40}, 0, false, false, 200.0, 0.0, 0.0, true},
      {"gain below 1e-5", {0, 0, 1e6f}, 20, false, false, 5e6, -99.0, 0.0, true},
      {"delay at 10 m", {0, 0, -2}, 0, true, false, 10.0, 0.0, 29.2, true},
      {"bypass", {0, 0, 2}, 6, true, true, 10.0, 0.0, 0.0, false},
  };
  worldEnabled = true;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    distanceLevel(r.levelDB);
    physicsDelayOn = r.delay;
    physicsBypass = r.bypass;
    trackPositions["t"] = r.p;
    const TALVENPhysicsSample s = physicsSample("t");
    EXPECT_EQ(s.id, "t");
    EXPECT_DOUBLE_EQ(s.distanceM, r.distanceM);
    EXPECT_DOUBLE_EQ(s.gainDB, r.gainDB);
    EXPECT_DOUBLE_EQ(s.delayMS, r.delayMS);
    EXPECT_EQ(s.active, r.active);
  }
}

TEST_F(Physics, ReadoutOfAnObjectThatNeverMoved) {
  worldEnabled = true;
  roomShape = "box";  // a room of no size: the origin lies on all its walls
  physicsDelayOn = true;
  const auto samples = physicsSamples({"never", "t"});
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0], (TALVENPhysicsSample{"never", 0.0, 0.0, 0.0, 0.0, true, false}));
  EXPECT_EQ(samples[1].id, "t");
  EXPECT_TRUE(physicsSamples({}).empty());
}

// The estimates of the Doppler update, from the approach speed between two
// updates and the exponential smoothing with weight 0.4 on the new estimate.
TEST_F(Physics, DopplerShiftFromApproachSpeed) {
  worldEnabled = true;
  physicsDopplerOn = true;
  worldScale = 1.0;  // positions in metres
  struct Row {
    const char* what;
    float d0, d1;  // distance at the first and the second update, metres
    double gap_s;
    double shift;  // semitones after the second update
  };
  const Row rows[] = {
      {"approaching at 34.3 m/s", 20.0f, 16.57f, 0.1, 0.7296},
      {"receding at 34.3 m/s", 16.57f, 20.0f, 0.1, -0.6599},
      {"faster than 257.25 m/s", 100.0f, 70.0f, 0.1, 9.6},
      {"at the speed of sound", 100.0f, 65.7f, 0.1, 9.6},
      {"receding above 1029 m/s", 10.0f, 120.0f, 0.1, -9.6},
      {"a gap of half a second", 20.0f, 10.0f, 0.5, 0.0},
      {"a gap of two milliseconds", 20.0f, 19.9f, 0.002, 0.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    physicsLastDistance.clear();
    physicsLastTime.clear();
    physicsDopplerShift.clear();
    physicsDopplerUpdateAt("o", 0, 0, r.d0, 0.0);
    EXPECT_EQ(physicsDopplerShift["o"], 0.0);  // the first update carries no speed
    physicsDopplerUpdateAt("o", 0, 0, r.d1, r.gap_s);
    EXPECT_NEAR(physicsDopplerShift["o"], r.shift, 5e-4);
  }
}

TEST_F(Physics, DopplerSmoothingAndDecay) {
  worldEnabled = true;
  physicsDopplerOn = true;
  worldScale = 1.0;
  physicsDopplerUpdateAt("o", 0, 0, 20.0f, 10.0);
  physicsDopplerUpdateAt("o", 0, 0, 16.57f, 10.1);
  const double first = physicsDopplerShift["o"];
  physicsDopplerUpdateAt("o", 0, 0, 13.14f, 10.2);
  EXPECT_NEAR(physicsDopplerShift["o"], first + 0.6 * first, 1e-3);
  // Switched off (or bypassed), the stored shift decays by 0.6 per update, and
  // distance and time are still kept.
  physicsDopplerOn = false;
  const double before = physicsDopplerShift["o"];
  physicsDopplerUpdateAt("o", 0, 0, 9.71f, 10.3);
  EXPECT_DOUBLE_EQ(physicsDopplerShift["o"], 0.6 * before);
  EXPECT_NEAR(physicsLastDistance["o"], 9.71, 1e-6);
  EXPECT_EQ(physicsLastTime["o"], 10.3);
  trackPositions["o"] = {0, 0, 9.71f};
  EXPECT_DOUBLE_EQ(physicsSample("o").dopplerCents, std::round(0.6 * before * 10) / 10);
}

TEST_F(Physics, BypassPublishesRepushesAndLogsEveryTime) {
  trackPositions["b"] = {1, 2, 3};
  trackPositions["a"] = {4, 5, 6};
  std::vector<std::string> pushed;
  engineSetPositionHook.fill([&](const std::string& key, float x, float, float) {
    pushed.push_back(key + "@" + std::to_string(static_cast<int>(x)));
  });
  std::vector<bool> published;
  spaceMonitorPhysBypassHook.fill([&](bool on) { published.push_back(on); });
  LogCapture log;
  setPhysicsBypass(true);
  EXPECT_TRUE(physicsBypass);
  setPhysicsBypass(true);
  setPhysicsBypass(false);
  const auto lines = log.messages();
  EXPECT_EQ(pushed, (std::vector<std::string>{"a@4", "b@1", "a@4", "b@1", "a@4", "b@1"}));
  EXPECT_EQ(published, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(lines, (std::vector<std::string>{"Physik-Bypass: AUS (trocken)", "Physik-Bypass: AUS (trocken)",
                                             "Physik-Bypass: AN"}));
}

TEST_F(Physics, PresetFlags) {
  EXPECT_EQ(physicsPresetFlags("music"), (TALVENPhysicsPreset{true, true, false, false, 3.0}));
  EXPECT_EQ(physicsPresetFlags("realistic"), (TALVENPhysicsPreset{true, true, true, true, 6.0}));
  for (const char* other : {"", "Music", "studio"})
    EXPECT_EQ(physicsPresetFlags(other), (TALVENPhysicsPreset{false, false, false, false, 6.0})) << other;
  // The distance level feeds the rolloff so that 2 scene units lose exactly that level.
  distanceLevel(physicsPresetFlags("music").distanceLevelDB);
  EXPECT_NEAR(20 * std::log10(physicsDistanceGain(2.0)), -3.0, 1e-6);
}

}  // namespace

}  // namespace physics_test
