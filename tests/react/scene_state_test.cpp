// Scene mute and solo fades in decibels, the release of claims, clearing, and
// the shared fade clock of the motion driver and rehearsal.
#include "react/scene_state.h"

#include "project/motion_react.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scene_state_test {

namespace {

class SceneStateTest : public ::testing::Test {
 protected:
  void SetUp() override { scene = TALVENSceneState{}; }
  void TearDown() override { scene = TALVENSceneState{}; }
  TALVENSceneState& scene = TALVENSceneState::shared();
};

}  // namespace

TEST_F(SceneStateTest, MuteFadesRunLinearlyInDecibels) {
  // 500 ms towards −100 dB, one 33 ms tick: 10^(−100·33/500/20).
  scene.setMute("a", true, 500);
  scene.advanceFades(33);
  EXPECT_NEAR(scene.gainFactor("a"), 0.46774, 1e-5);
  EXPECT_NEAR(scene.mute.at("a").remainMS, 467, 1e-9);
  // The rest of the fade reaches silence exactly when its time runs out, and stays.
  scene.advanceFades(467);
  EXPECT_EQ(scene.gainFactor("a"), 0.0f);
  scene.advanceFades(33);
  EXPECT_EQ(scene.gainFactor("a"), 0.0f);
  EXPECT_TRUE(scene.mute.contains("a"));
  EXPECT_EQ(scene.gainFactor("never.muted"), 1.0f);
}

TEST_F(SceneStateTest, MuteAndUnmuteCases) {
  // Fade 0: silent at the next advance, and kept.
  scene.setMute("a", true, 0);
  EXPECT_EQ(scene.gainFactor("a"), 1.0f);
  scene.advanceFades(33);
  EXPECT_EQ(scene.gainFactor("a"), 0.0f);
  EXPECT_TRUE(scene.mute.contains("a"));
  // Unmute 0 removes the entry at once.
  scene.setMute("a", false, 0);
  EXPECT_FALSE(scene.mute.contains("a"));
  EXPECT_EQ(scene.gainFactor("a"), 1.0f);
  // Unmute 200 on an object never muted starts at 0 and fades in; done at ≥ 0.999.
  scene.setMute("b", false, 200);
  EXPECT_EQ(scene.gainFactor("b"), 0.0f);
  scene.advanceFades(100);
  EXPECT_NEAR(scene.gainFactor("b"), 0.00316228, 1e-6);  // −50 dB half-way
  scene.advanceFades(100);
  EXPECT_FALSE(scene.mute.contains("b"));
  EXPECT_EQ(scene.gainFactor("b"), 1.0f);
}

TEST_F(SceneStateTest, ReleasedMuteClaimsFadeBackOverAtLeast120ms) {
  scene.setMute("short", true, 63);
  scene.setMute("long", true, 433);
  scene.advanceFades(33);  // 30 ms and 400 ms left
  scene.releaseClaims({}, {"short", "long", "unknown"});
  EXPECT_EQ(scene.mute.at("short").remainMS, 120);
  EXPECT_EQ(scene.mute.at("long").remainMS, 400);
  EXPECT_EQ(scene.mute.at("short").target, 1.0f);
  EXPECT_FALSE(scene.mute.contains("unknown"));
}

TEST_F(SceneStateTest, SoloClaimsDuckTheOthersUntilTheLastIsReleased) {
  for (const char* id : {"s1", "s2"}) scene.solo[id] = {1, 1, 0};
  scene.soloAmount = 0.2f;
  scene.advanceFades(33);
  EXPECT_NEAR(scene.gainFactor("other"), 0.2, 1e-6);
  EXPECT_EQ(scene.gainFactor("s1"), 1.0f);
  scene.releaseClaims({"s1"}, {});
  scene.advanceFades(33);
  EXPECT_NEAR(scene.gainFactor("other"), 0.2, 1e-6);
  scene.releaseClaims({"s2"}, {});
  scene.advanceFades(33);
  EXPECT_EQ(scene.gainFactor("other"), 1.0f);
}

TEST_F(SceneStateTest, APendingSoloFadeRunsTheDuckOverItsTime) {
  scene.solo["s"] = {1, 1, 0};
  scene.soloAmount = 0.0f;
  scene.pendingSoloFade = 100;
  scene.advanceFades(50);
  EXPECT_NEAR(scene.gainFactor("other"), 0.00316228, 1e-6);
  EXPECT_EQ(scene.pendingSoloFade, 0);
  scene.advanceFades(50);
  EXPECT_EQ(scene.gainFactor("other"), 0.0f);
}

TEST_F(SceneStateTest, ClearingLogsOnlyWhenSomethingWasThere) {
  const LogCapture log;
  scene.clear();
  EXPECT_TRUE(log.messages().empty());
  scene.solo["s"] = {};
  scene.setMute("a", true, 10);
  scene.setMute("b", true, 10);
  scene.soloDuckCurrent = 0.5f;
  scene.pendingSoloFade = 40;
  scene.clear();
  EXPECT_EQ(log.messages(), std::vector<std::string>{"🔇 Szenen-Zustand geraeumt (1 solo, 2 mute)"});
  EXPECT_TRUE(scene.solo.empty() && scene.mute.empty());
  EXPECT_EQ(scene.soloDuckCurrent, 1.0f);
  EXPECT_EQ(scene.pendingSoloFade, 40);  // the next advance takes it
}

TEST(SceneFadeClock, StepsStrictlyBetweenZeroAndOneSecondAdvance) {
  struct Case {
    double now_ms;
    std::optional<double> step;
  };
  lastFadeTickMS = 0;
  const Case ticks[] = {
      {500, 33},             // the first tick
      {533, 33},             // the next
      {533, std::nullopt},   // no time passed
      {1533, std::nullopt},  // a jump of one second
      {1000, std::nullopt},  // a seek backwards
      {1999, 999},
  };
  for (const Case& c : ticks) {
    SCOPED_TRACE(c.now_ms);
    EXPECT_EQ(takeFadeStep(c.now_ms), c.step);
    EXPECT_EQ(lastFadeTickMS, c.now_ms);
  }
  lastFadeTickMS = 0;
}

TEST(SceneFadeClock, DecibelStepsReachTheirTargetWhenTheTimeRunsOut) {
  double remain = 0;
  EXPECT_EQ(dbFadeStep(remain, 1, 0.3f, 33), 0.3f);  // no time left: at once
  remain = 66;
  EXPECT_NEAR(dbFadeStep(remain, 1, 0, 33), 0.00316228, 1e-6);
  EXPECT_EQ(remain, 33);
  EXPECT_EQ(dbFadeStep(remain, 0.00316228f, 0, 40), 0.0f);
  EXPECT_EQ(remain, 0);
}

}  // namespace scene_state_test
