// Keyframe motion on the mixer's ticks: interpolation, the values each
// keyframe pair carries, and when motion is held back.
#include "engine_fixture.h"

namespace enginetest::keyframe_driver_test {
namespace {

class KeyframeDriverTest : public EngineTest {
 protected:
  // Sets only time, position and shape. Volume, spread, pitch and reverb stay as a new keyframe
  // has them, so a test adds just the values it is about.
  static TALVENKeyframe at(double time, float x, std::optional<TALVENInterpolation> shape = std::nullopt) {
    TALVENKeyframe k;
    k.time = time;
    k.position = TALVENPosition{x, 0, 1};
    k.interpolation = shape;
    return k;
  }

  // Runs one tick at time t and answers the track's stored x.
  static float xAt(double t) {
    transportTime = t;
    onEngineTick();
    return trackPositions.at("a").x;
  }
};

TEST_F(KeyframeDriverTest, InterpolatesPositionsByShape) {
  using I = TALVENInterpolation;
  struct Case {
    const char* name;
    double firstTime;
    std::optional<I> shape;
    double t;
    float x;
  };
  // Smooth is 3u² − 2u³: at a quarter, 0.1875 − 0.03125 = 0.15625, times 10 is 1.5625. The
  // extended linear segment runs from 2 s to 10 s, so at 1 s it gives (1 − 2) / 8 · 10 = −1.25.
  const Case cases[] = {
      {"smooth, middle", 0, std::nullopt, 5, 5},        {"smooth, quarter", 0, I::smooth, 2.5, 1.5625},
      {"smooth, after the end", 0, I::smooth, 12, 10},  {"linear, quarter", 0, I::linear, 2.5, 2.5},
      {"step holds", 0, I::step, 9.99, 0},              {"step jumps at the next", 0, I::step, 10, 10},
      // Before the first keyframe a linear segment is extended backwards; the
      // other shapes hold the first value.
      {"linear before the first", 2, I::linear, 1, -1.25f},  {"smooth before the first", 2, I::smooth, 1, 0},
      {"step before the first", 2, I::step, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The segment takes its shape from its first keyframe; the second one has none.
    engine().activeMovements = std::vector<TALVENMovement>{{"a", {at(c.firstTime, 0, c.shape), at(10, 10)}}};
    EXPECT_FLOAT_EQ(xAt(c.t), c.x);
  }
}

TEST_F(KeyframeDriverTest, EachValueTravelsOnlyBetweenKeyframesThatCarryIt) {
  TALVENKeyframe k0 = at(0, 0, TALVENInterpolation::linear), k1 = at(10, 10);
  k0.volume = 0.2f;  // k1 carries no volume
  k0.spread = 0;
  k1.spread = 1;
  k0.pitchShift = -2;
  k1.pitchShift = 2;
  k0.reverbBlend = 0;
  k1.reverbBlend = 0.5f;
  engine().activeMovements = std::vector<TALVENMovement>{{"a", {k0, k1}}};
  // With volume on one keyframe only there is nothing to interpolate towards, so this stored value
  // must survive the tick and also be the one reported to onObjectUpdate.
  trackVolumes["a"] = 0.7f;
  std::vector<std::tuple<std::string, float, float>> updates;
  onObjectUpdate.fill([&](const std::string& id, float x, float, float, float v) { updates.emplace_back(id, x, v); });
  xAt(5);
  EXPECT_EQ(trackVolumes.at("a"), 0.7f);
  // At 5 s of 10 each linear value is halfway: spread 0 … 1 gives 0.5, pitch −2 … 2 gives 0 and
  // reverb 0 … 0.5 gives 0.25.
  EXPECT_FLOAT_EQ(trackSpreads.at("a"), 0.5f);
  EXPECT_FLOAT_EQ(trackPitches.at("a"), 0.0f);
  EXPECT_FLOAT_EQ(trackReverbs.at("a"), 0.25f);
  EXPECT_EQ(updates, (std::vector<std::tuple<std::string, float, float>>{{"a", 5.0f, 0.7f}}));
}

TEST_F(KeyframeDriverTest, HeldBackForMutedDraggedTracksTheCreateTabAndCrowdedScenes) {
  const auto movements = std::vector<TALVENMovement>{{"a", {at(0, 0, TALVENInterpolation::linear), at(10, 10)}}};
  struct Case {
    const char* name;
    std::function<void()> setUp;
    bool moves;
  };
  const Case cases[] = {
      {"muted", [] { mutedTracks["a"] = true; }, false},
      {"dragged by hand", [] { trackMotionHeld["a"] = true; }, false},
      {"create tab, motion off", [] {
         currentTab = TALVENMainTab::create;
         motionEnabled = false;
       }, false},
      {"other tab, motion off", [] {
         // The same switch has no effect outside the create tab.
         currentTab = TALVENMainTab::play;
         motionEnabled = false;
       }, true},
      {"256 objects on screen", [] { sceneObjectCount = 256; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the flags of the previous case; it has to come before the movements and the start
    // position are set.
    resetState();
    engine().activeMovements = movements;
    // −1 lies outside the path from 0 to 10, so a track that was held back cannot be mistaken for
    // one that moved.
    trackPositions["a"] = {-1, 0, 1};
    c.setUp();
    EXPECT_EQ(xAt(5) == 5.0f, c.moves);
  }

  // With more than 256 objects on screen motion runs on every third tick.
  resetState();
  engine().activeMovements = movements;
  sceneObjectCount = 300;
  int moved = 0;
  for (int tick = 0; tick < 9; ++tick) {
    // Put back before each tick, so a skipped tick leaves −1 and is not counted. Nine ticks at one
    // in three make 3, wherever in the cycle they begin.
    trackPositions["a"] = {-1, 0, 1};
    moved += xAt(5) == 5.0f;
  }
  EXPECT_EQ(moved, 3);
}

TEST_F(KeyframeDriverTest, ActiveMovementsReplaceTheScenesAndDecodeFromJson) {
  ASSERT_TRUE(talvenSetMovements(
      R"([{"track_id": "a", "keyframes": [{"time": 0, "position": {"x": 0, "y": 0, "z": 1}},
                                          {"time": 10, "position": {"x": 10, "y": 0, "z": 1}, "interpolation": "linear"}]}])"));
  EXPECT_FLOAT_EQ(xAt(5), 5.0f);
  engine().activeMovements.reset();
  // Overwrites the 5 left by the first tick, so that an unwanted move would show.
  trackPositions["a"] = {-1, 0, 1};
  EXPECT_FLOAT_EQ(xAt(5), -1.0f);  // no scene open: nothing moves
}

}  // namespace
}  // namespace enginetest::keyframe_driver_test
