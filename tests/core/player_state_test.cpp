/*
 * Checks how the player's state functions clamp, store and pass on volumes, spread, focus,
 * movements, snapping and reverb. A test calls a setter, the setter changes the global store and
 * calls hooks, and the fixture's hooks log the calls in order, so both the stored value and the
 * sequence of calls can be compared. The store outlives a test: the fixture resets part of it
 * before each one, and some tests put back the rest themselves.
 */
#include "core/player_state.h"
#include "support/player_tracks_reset.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace player_state_test {
namespace {

// Starts each test from the initial store and stands in for the engine and mixer:
// the engine hooks store what they get, as the engine does, and every call is logged.
class PlayerState : public testing::Test {
 protected:
  // The values set here are the ones the expectations build on, such as the global focus of 2.0
  // that tracks without their own focus fall back to.
  void SetUp() override {
    testenv::clearPlayerTracks();
    masterVolume = 1.0f;
    mixerVolume = 1.0f;
    globalFocus = 2.0f;
    snapMode = "frames";
    snapGridStep = 1.0;
    snapMarkerTime = 0.0;
    // Position and volume are written back to the store as well as logged, so a test can read the
    // result of a call from trackPositions or trackVolumes.
    engineSetPositionHook.fill([this](const std::string& id, float x, float y, float z) {
      calls.push_back("position " + id);
      trackPositions[id] = {x, y, z};
    });
    engineSetVolumeHook.fill([this](const std::string& id, float v) {
      calls.push_back("volume " + id + " " + testenv::numberText(v));
      trackVolumes[id] = v;
    });
    // Each hand-over becomes one entry, so the outer size counts the calls and an empty inner list
    // is still a call.
    engineSetMovementsHook.fill([this](std::vector<TALVENMovement> m) { movements.push_back(std::move(m)); });
    mixerSetFocusHook.fill([this](const std::string& key, float f) {
      calls.push_back("focus " + key + " " + testenv::numberText(f));
    });
    onSpreadChanged.fill([this](const std::string& id, float s) {
      calls.push_back("spread " + id + " " + testenv::numberText(s));
    });
    onTrackMotionReleased.fill([this](const std::string& id) { calls.push_back("released " + id); });
  }
  // The hooks are global and their lambdas hold this fixture's address, so they must be emptied
  // before the fixture is destroyed.
  void TearDown() override {
    engineSetPositionHook.clear();
    engineSetVolumeHook.clear();
    engineSetMovementsHook.clear();
    mixerSetFocusHook.clear();
    onSpreadChanged.clear();
    onTrackMotionReleased.clear();
  }
  // One text per hook call, in call order; comparing the whole list also proves that no further
  // logged call was made.
  std::vector<std::string> calls;
  std::vector<std::vector<TALVENMovement>> movements;
};

}  // namespace

TEST_F(PlayerState, EffectiveVolume) {
  struct Case {
    const char* what;
    std::map<std::string, float> volumes;
    // A missing entry and an entry of false mean the same, so both forms appear in the cases.
    std::map<std::string, bool> muted, solo;
    float master;
    float a, b;  // effective volume of tracks "a" and "b"
  };
  // The result is track volume times master, as in 0.5 * 0.8 = 0.4, unless the track is muted or
  // another one is soloed without it. Mute wins over solo, a track without a volume entry gives 0,
  // and a solo map holding nothing but false silences nobody.
  const Case cases[] = {
      {"plain", {{"a", 0.5f}, {"b", 1.0f}}, {}, {}, 0.8f, 0.4f, 0.8f},
      {"muted", {{"a", 0.5f}, {"b", 1.0f}}, {{"a", true}}, {}, 1.0f, 0.0f, 1.0f},
      {"mute entry false", {{"a", 0.5f}, {"b", 1.0f}}, {{"a", false}}, {}, 1.0f, 0.5f, 1.0f},
      {"no volume entry", {{"b", 1.0f}}, {}, {}, 1.0f, 0.0f, 1.0f},
      {"solo silences the others", {{"a", 0.5f}, {"b", 0.7f}}, {}, {{"b", true}}, 0.5f, 0.0f, 0.35f},
      {"solo beats an unmuted other", {{"a", 0.5f}, {"b", 0.7f}}, {{"a", false}}, {{"b", true}}, 1, 0, 0.7f},
      {"soloed and muted", {{"a", 0.5f}, {"b", 0.7f}}, {{"b", true}}, {{"b", true}}, 1.0f, 0.0f, 0.0f},
      {"solo entries all false", {{"a", 0.5f}, {"b", 0.7f}}, {}, {{"a", false}, {"b", false}}, 1, 0.5f, 0.7f},
      {"both soloed", {{"a", 0.5f}, {"b", 0.7f}}, {}, {{"a", true}, {"b", true}}, 1.0f, 0.5f, 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trackVolumes = c.volumes;
    mutedTracks = c.muted;
    soloTracks = c.solo;
    masterVolume = c.master;
    EXPECT_FLOAT_EQ(talvenEffectiveVolume("a"), c.a);
    EXPECT_FLOAT_EQ(talvenEffectiveVolume("b"), c.b);
  }
}

// The value is limited to 0 to 1 before it is stored and reported. The position is sent again
// after the report, and just for a track that has one.
TEST_F(PlayerState, SpreadIsClampedReportedAndReapplied) {
  talvenSetSpread("t", 1.7f);
  EXPECT_EQ(trackSpreads["t"], 1.0f);
  talvenSetSpread("t", -0.2f);
  EXPECT_EQ(trackSpreads["t"], 0.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"spread t 1.000000", "spread t 0.000000"}));  // no position yet
  calls.clear();
  trackPositions["t"] = {1, 2, 3};
  talvenSetSpread("t", 0.5f);
  EXPECT_EQ(calls, (std::vector<std::string>{"spread t 0.500000", "position t"}));
}

// A track's own focus counts when it is above 0. The 0 is stored as given, yet reading it back
// yields the global 2.0, as it does for an unknown track.
TEST_F(PlayerState, FocusFallsBackToGlobal) {
  talvenSetTrackFocus("t", 0);
  EXPECT_EQ(trackFocus["t"], 0.0f);
  EXPECT_EQ(talvenTrackFocus("t"), 2.0f);
  EXPECT_EQ(talvenTrackFocus("unknown"), 2.0f);
  trackPositions["t"] = {0, 0, 1};
  calls.clear();
  talvenSetTrackFocus("t", 3);
  EXPECT_EQ(talvenTrackFocus("t"), 3.0f);
  // The mixer gets the focus under two keys, the id and the id with "#R", before the position is
  // applied again.
  EXPECT_EQ(calls, (std::vector<std::string>{"focus t 3.000000", "focus t#R 3.000000", "position t"}));
  // Negative values fall back too, and the global focus is read at the time of the call, so the
  // new 1.5 shows at once.
  trackFocus["t"] = -1;
  globalFocus = 1.5f;
  EXPECT_EQ(talvenTrackFocus("t"), 1.5f);
}

// The upper limits differ: output and track volume end at 1, the mixer volume at 2. All three end
// at 0 below.
TEST_F(PlayerState, VolumesAreClamped) {
  trackVolumes = {{"a", 0.25f}, {"b", 0.5f}};
  talvenSetOutputVolume(1.5f);
  EXPECT_EQ(masterVolume.load(), 1.0f);
  // Every stored track volume goes to the engine again, unchanged.
  EXPECT_EQ(calls, (std::vector<std::string>{"volume a 0.250000", "volume b 0.500000"}));
  talvenSetOutputVolume(-0.5f);
  EXPECT_EQ(masterVolume.load(), 0.0f);
  for (const auto& [given, stored] : {std::pair{3.0f, 2.0f}, {-1.0f, 0.0f}, {1.25f, 1.25f}}) {
    talvenSetMixerVolume(given);
    EXPECT_EQ(mixerVolume.load(), stored) << given;
  }
  // Drops the track volumes sent again by the second output change, so that the list below holds
  // just the two track calls.
  calls.clear();
  talvenSetTrackVolume("a", 1.5f);
  talvenSetTrackVolume("b", -1.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"volume a 1.000000", "volume b 0.000000"}));
}

TEST_F(PlayerState, MovementsHandOver) {
  const std::string valid = R"([{"track_id": "t1", "keyframes": [{"time": 1.5}]}])";
  ASSERT_TRUE(talvenSetMovements(valid));
  ASSERT_EQ(movements.size(), 1u);
  ASSERT_EQ(movements[0].size(), 1u);
  EXPECT_EQ(movements[0][0].trackId, "t1");
  EXPECT_EQ(movements[0][0].keyframes.at(0).time, 1.5);
  // The texts fail at different depths: no JSON, an object instead of an array, a track id that is
  // a number or missing, and an array element that is no object. Each must be refused before the
  // engine hook runs.
  for (const char* bad : {"", "not json", "{}", R"({"track_id": "t1"})", R"([{"track_id": 5, "keyframes": []}])",
                          R"([{"keyframes": []}])", "[1]"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(talvenSetMovements(bad));
  }
  EXPECT_EQ(movements.size(), 1u);  // the engine kept its movements
  // An empty list is valid and is handed over, which is how movements can be removed.
  EXPECT_TRUE(talvenSetMovements("[]"));
  ASSERT_EQ(movements.size(), 2u);
  EXPECT_TRUE(movements[1].empty());
}

TEST_F(PlayerState, SnapTime) {
  struct Case {
    const char* mode;
    double step, marker, t, fps, snapped;
  };
  const Case cases[] = {
      {"frames", 1, 0, 2.49, 25, 2.48},
      {"frames", 1, 0, 2.5, 0, 3.0},     // 0 fps: whole seconds, half away from zero
      {"frames", 1, 0, 2.4, -5, 2.0},
      {"frames", 1, 0, 0.02, 25, 0.04},  // half a frame rounds up
      {"frames", 1, 0, -2.0, 25, 0.0},
      {"unknown", 1, 0, 1.01, 10, 1.0},  // any other mode snaps to frames
      {"grid", 1, 0, 2.5, 25, 3.0},      // half away from zero, not to even
      {"grid", 0.5, 0, 1.3, 25, 1.5},
      {"grid", 0.001, 0, 0.123, 25, 0.12},  // the step is at least 0.01
      {"grid", 0.001, 0, 0.125, 25, 0.13},
      {"grid", 1, 0, -2.0, 25, 0.0},
      {"marker", 1, 10.0, 10.3, 25, 10.0},
      {"marker", 1, 10.0, 9.7, 25, 10.0},
      {"marker", 1, 10.0, 10.4, 25, 10.4},
      {"marker", 1, 10.0, 10.36, 25, 10.36},
      {"marker", 1, -0.1, 0.1, 25, 0.0},  // a marker before the start snaps to 0
      {"marker", 1, 10.0, -1.0, 25, 0.0},
      {"off", 1, 0, 2.4917, 25, 2.4917},
      {"off", 1, 0, -0.5, 25, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.t << " s");
    snapMode = c.mode;
    snapGridStep = c.step;
    snapMarkerTime = c.marker;
    // The tolerance takes up the rounding left by dividing frames or multiplying grid steps in
    // binary floating point.
    EXPECT_NEAR(snapTime(c.t, c.fps), c.snapped, 1e-12);
  }
}

// A meter fraction is the distance above the floor divided by the range: -20 dB over 40 gives 20 /
// 40 = 0.5. A level of 1e-6 is -120 dB and would give 0.4 over 200, but counts as silence. At -60
// dB dbToLinearFloor60 drops to exactly 0, though -59.9 dB still gives about 0.001.
TEST_F(PlayerState, LevelHelpers) {
  const std::tuple<const char*, float, float> cases[] = {
      {"dbToLinearFloor60 0 dB", dbToLinearFloor60(0), 1.0f},
      {"dbToLinearFloor60 -6 dB", dbToLinearFloor60(-6), 0.50118723f},
      {"dbToLinearFloor60 -60 dB", dbToLinearFloor60(-60), 0.0f},
      {"dbToLinearFloor60 -59.9 dB", dbToLinearFloor60(-59.9f), 0.0010115795f},
      {"dbToLinearFloor60 +6 dB", dbToLinearFloor60(6), 1.9952623f},
      {"meterFraction60 1", meterFraction60(1.0f), 1.0f},
      {"meterFraction60 -60 dB", meterFraction60(0.001f), 0.0f},
      {"meterFraction60 1e-8", meterFraction60(1e-8f), 0.0f},
      {"meterFraction60 -30 dB", meterFraction60(0.031622777f), 0.5f},
      {"meterFraction60 +6 dB", meterFraction60(2.0f), 1.0f},
      {"meterFraction -20 dB over 40", meterFraction(0.1f, -40), 0.5f},
      {"meterFraction at 1e-6", meterFraction(1e-6f, -200), 0.0f},
      {"meterFraction below floor", meterFraction(1e-5f, -60), 0.0f},
      {"levelDBFloor60 0.5", levelDBFloor60(0.5f), -6.0205999f},
      {"levelDBFloor60 1e-4", levelDBFloor60(1e-4f), -60.0f},
      {"levelDBFloor60 0", levelDBFloor60(0.0f), -60.0f},
  };
  for (const auto& [what, got, want] : cases) EXPECT_NEAR(got, want, 2e-6f) << what;
}

// Without a solo every ball is audible; with one, just the soloed balls are, and mute wins over
// solo.
TEST_F(PlayerState, BallsAndTransport) {
  EXPECT_TRUE(isBallAudible("a"));
  ballSoloTracks = {"b"};
  EXPECT_FALSE(isBallAudible("a"));
  EXPECT_TRUE(isBallAudible("b"));
  ballMutedTracks = {"b"};
  EXPECT_FALSE(isBallAudible("b"));

  transportTime = 30.0;
  transportDuration = 0.0;
  // A duration of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(transportProgress(), 0.0);
  transportDuration = 120.0;
  EXPECT_EQ(transportProgress(), 0.25);
  engineState = TALVENState::paused;
  EXPECT_FALSE(isEnginePlaying());
  engineState = TALVENState::playing;
  EXPECT_TRUE(isEnginePlaying());
  // SetUp does not assign the engine state or the transport times itself, so they are put back
  // here for the tests that follow.
  engineState = TALVENState::stopped;
  transportTime = 0.0;
  transportDuration = 0.0;
}

// Holding marks the track and sends the position through the engine hook. Releasing erases the
// entry instead of setting it to false, and reports after that position call.
TEST_F(PlayerState, MotionHoldAndReverb) {
  talvenHoldTrackMotion("t", 1, 2, 3);
  EXPECT_TRUE(trackMotionHeld["t"]);
  EXPECT_EQ(trackPositions["t"], (TALVENPosition{1, 2, 3}));
  talvenReleaseTrackMotion("t");
  EXPECT_FALSE(trackMotionHeld.contains("t"));
  EXPECT_EQ(calls, (std::vector<std::string>{"position t", "released t"}));

  // Setting a reverb overrides both preset and blend, limits the blend of 1.4 to 1, and switches
  // the scene's own blend off.
  talvenSetReverb("hall", 1.4f);
  EXPECT_EQ(reverbPresetOverride, "hall");
  EXPECT_EQ(reverbBlendOverride, 1.0f);
  EXPECT_FALSE(useSceneReverbBlend);
  reverbPresetOverride.reset();
  reverbBlendOverride = 0;
  useSceneReverbBlend = true;
}

}  // namespace player_state_test
