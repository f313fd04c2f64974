// The track setters: which tables, graph nodes and mixer objects each changes.
#include "engine/player_interface.h"
#include "engine_fixture.h"
#include "mixer/physics_settings.h"

namespace enginetest::track_setters_test {
namespace {

// Runs each setter against a prepared package and compares three layers: the global track tables,
// the audio graph's nodes and the voice mixer's objects. The package holds a stereo object,
// "pair", split into the keys "pair" and "pair#R", and two mono tracks. Position reaches all three
// layers, while volume, mute and solo stop at the tables and the graph.
class TrackSettersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const fs::path folder = packageFolder("setters");
    writeWav(folder / "tracks" / "pair.wav", {{0, 0.1f}, {0, 0.2f}}, 4800);
    writeWav(folder / "tracks" / "a.wav", {{0, 0.1f}}, 4800);
    writeWav(folder / "tracks" / "b.wav", {{0, 0.1f}}, 4800);
    writeJsonFiles(folder, manifestJson("Setters", 0.1, 3),
                   spatialJson(json::array({track("pair", "spatial_object", "tracks/pair.wav", 0.9f),
                                            track("a", "spatial_object", "tracks/a.wav", 0.6f),
                                            track("b", "spatial_object", "tracks/b.wav", 0.4f)})));
    // Prepare needs the opened package, and the feed needs the prepared tracks. The feed creates
    // the mixer objects that the helpers below look up with at(), which throws for a key that has
    // none.
    ASSERT_TRUE(talvenOpenDirectory(folder.string()));
    ASSERT_TRUE(talvenPrepare());
    engine().feedVoiceMixer();
  }

  static const TALVENVoiceMixer::SoundObject& object(const std::string& key) {
    return mixer().object(mixer().objectSlots().at(key));
  }
  static float nodeVolume(const std::string& key) { return engine().mixerNodes.at(key)->outputVolume; }
  static TALVENPosition nodePosition(const std::string& key) { return engine().mixerNodes.at(key)->position; }
  static TALVENPosition objectPosition(const std::string& key) {
    const auto& o = object(key);
    return {o.x, o.y, o.z};
  }
};

TEST_F(TrackSettersTest, PositionMovesBothHalvesOfASplitTrackInGraphAndMixer) {
  for (const float spread : {0.0f, 1.0f}) {
    SCOPED_TRACE(spread);
    // The spread is written straight to its table, and setPosition picks it up from there when it
    // places the halves.
    trackSpreads["pair"] = spread;
    engine().setPosition("pair", 0, 0, -2);
    const TALVENSpreadPair p = spreadPositions(0, 0, -2, spread);
    // Behind the listener the halves swap sides in x: at z = -2 the left one sits at x = 1 and the
    // right one at x = -1.
    if (spread == 1.0f) {
      EXPECT_EQ(p.left, (TALVENPosition{1, 0, -2}));
      EXPECT_EQ(p.right, (TALVENPosition{-1, 0, -2}));
    }
    EXPECT_EQ(trackPositions.at("pair"), (TALVENPosition{0, 0, -2}));
    // The graph's z axis runs opposite to the mixer's, so a left half at (1, 0, -2) becomes (1, 0,
    // 2) on its node.
    EXPECT_EQ(nodePosition("pair"), (TALVENPosition{p.left.x, p.left.y, -p.left.z}));
    EXPECT_EQ(nodePosition("pair#R"), (TALVENPosition{p.right.x, p.right.y, -p.right.z}));
    EXPECT_EQ(objectPosition("pair"), p.left);
    EXPECT_EQ(objectPosition("pair#R"), p.right);
  }
  EXPECT_EQ(objectPosition("a"), (TALVENPosition{0, 0, 1}));
}

TEST_F(TrackSettersTest, VolumeMuteAndSoloActOnTheGraphOnly) {
  const float gainA = object("a").gain, gainB = object("b").gain;
  EXPECT_EQ(gainA, 0.6f);
  // Node volumes are track volume times master: "a" gives 0.8 * 0.5 = 0.4, "b" 0.4 * 0.5 = 0.2 and
  // "pair" 0.9 * 0.5 = 0.45.
  masterVolume = 0.5f;

  engine().setVolume("a", 0.8f);
  EXPECT_EQ(trackVolumes.at("a"), 0.8f);
  EXPECT_FLOAT_EQ(nodeVolume("a"), 0.4f);

  engine().setSolo("a", true);
  EXPECT_FLOAT_EQ(nodeVolume("a"), 0.4f);
  EXPECT_EQ(nodeVolume("b"), 0.0f);
  EXPECT_EQ(nodeVolume("pair"), 0.0f);
  EXPECT_EQ(nodeVolume("pair#R"), 0.0f);
  // Ending the solo has to recompute the other tracks' nodes too, or "b" and both halves of "pair"
  // would stay at zero.
  engine().setSolo("a", false);
  EXPECT_FLOAT_EQ(nodeVolume("b"), 0.2f);
  EXPECT_FLOAT_EQ(nodeVolume("pair#R"), 0.45f);

  engine().setMuted("b", true);
  EXPECT_EQ(nodeVolume("b"), 0.0f);
  // Mute silences the node but keeps the stored volume, so the level is still known when the track
  // is unmuted.
  EXPECT_EQ(trackVolumes.at("b"), 0.4f);
  // An unknown id is noted as muted without gaining a volume entry.
  engine().setMuted("ghost", true);
  EXPECT_TRUE(mutedTracks.at("ghost"));
  EXPECT_FALSE(trackVolumes.contains("ghost"));

  // The mixer's objects keep the gains the feed gave them.
  EXPECT_EQ(object("a").gain, gainA);
  EXPECT_EQ(object("b").gain, gainB);
  // "b" is still muted in the graph at this point, yet its mixer object does not carry the flag.
  EXPECT_FALSE(object("b").muted);
}

TEST_F(TrackSettersTest, PitchSetsCentsOnBothHalves) {
  engine().setPitch("pair", 2);
  EXPECT_EQ(trackPitches.at("pair"), 2.0f);
  // The table keeps the pitch as given and the nodes take hundredths of it: 2 becomes 200 cents.
  EXPECT_EQ(engine().timePitchNodes.at("pair")->pitchCents, 200.0f);
  EXPECT_EQ(engine().timePitchNodes.at("pair#R")->pitchCents, 200.0f);
  EXPECT_EQ(engine().timePitchNodes.at("a")->pitchCents, 0.0f);
}

TEST_F(TrackSettersTest, AnUnknownTrackStillReachesTablesSceneAndPhysics) {
  std::vector<std::string> balls;
  spaceMonitorMoveObjectHook.fill([&](const std::string& id, float, float, float) { balls.push_back(id); });
  // Clears any earlier entry, so that the key's presence below can only come from these two moves.
  physicsLastTime.erase("ghost");
  engine().setPosition("ghost", 1, 2, 3);
  EXPECT_FALSE(physicsLastTime.contains("ghost"));  // the physics follows moves in the create tab only
  currentTab = TALVENMainTab::create;
  engine().setPosition("ghost", 1, 2, 3);
  EXPECT_TRUE(physicsLastTime.contains("ghost"));
  EXPECT_EQ(trackPositions.at("ghost"), (TALVENPosition{1, 2, 3}));
  // One entry per move: the scene hook runs outside the create tab as well, unlike the physics.
  EXPECT_EQ(balls, (std::vector<std::string>{"ghost", "ghost"}));
}

}  // namespace
}  // namespace enginetest::track_setters_test
