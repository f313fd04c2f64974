// The object balls of both scenes and the engine's positions after a sync of
// the whole project and after one track's push: which tracks get balls, their
// level under ball mute and solo, their mirrored place and the outside mark.
#include "app/headless_scene.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mainwindow/object_sync.h"
#include "mixer/physics_settings.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

#include <gtest/gtest.h>

#include <map>

namespace object_sync_test {
namespace {

EditTrack track(const std::string& id, const std::string& type, int64_t number, TALVENPosition at,
                float volume = 0.8f) {
  EditTrack t;
  t.id = id;
  t.type = type;
  t.number = number;
  t.name = id;
  t.x = at.x;
  t.y = at.y;
  t.z = at.z;
  t.volume = volume;
  return t;
}

class ObjectSync : public ::testing::Test {
 protected:
  void SetUp() override {
    ballMutedTracks.clear();
    ballSoloTracks.clear();
    trackSpreads.clear();
    ballScaleMain.store(1.0f);
    engineSetPositionHook.fill([this](const std::string& id, float x, float y, float z) {
      engine[id] = {x, y, z};
      ++engineCalls;
    });
    edit = std::make_unique<EditProject>(makeDetachedEditContext());
    // The room the program's project would publish: a 4 m cube at one metre per scene unit.
    worldEnabled = true;
    worldScale = 1.0;
    roomShape = "box";
    roomWidthM = roomDepthM = roomHeightM = 4.0;
    edit->setTracks({track("a", "spatial_object", 1, {1, 0.5f, -1}), track("stage", "stage", 0, {0, 0, 0}),
                     track("bed", "bed", 0, {0, 0, 0}), track("b", "spatial_object", 2, {5, 0, 0}, 0.6f)});
  }
  void TearDown() override {
    engineSetPositionHook.clear();
    worldEnabled = false;
    worldScale = 5.0;
    roomShape.clear();
    ballMutedTracks.clear();
    ballSoloTracks.clear();
    trackSpreads.clear();
  }
  HeadlessObjectNode& node(const std::string& id) {
    HeadlessObjectNode* n = scene.objectNode(id);
    EXPECT_NE(n, nullptr) << id;
    return *n;
  }

  std::unique_ptr<EditProject> edit;
  HeadlessScene scene;
  HeadlessSpaceScene space;
  std::map<std::string, TALVENPosition> engine;
  int engineCalls = 0;
};

}  // namespace

TEST_F(ObjectSync, OnlyObjectsGetBallsPlacedMirroredAndEveryObjectReachesTheEngine) {
  syncObjectsToScenes(*edit, scene, space);
  EXPECT_EQ(scene.objects.size(), 2u);
  EXPECT_EQ(scene.objectNode("stage"), nullptr);
  EXPECT_EQ(scene.objectNode("bed"), nullptr);
  const std::vector<std::pair<std::string, int64_t>> balls = {{"a", 1}, {"b", 2}};
  EXPECT_EQ(space.order, balls);

  const HeadlessObjectNode& a = node("a");
  EXPECT_EQ(a.position, (TALVENPosition{-1, 0.5f, -1}));
  EXPECT_EQ(a.lastTrailPos, a.position);
  EXPECT_FLOAT_EQ(a.lastVol, 0.8f);
  EXPECT_FLOAT_EQ(a.emission, 0.8f * 0.9f + 0.35f);
  EXPECT_FALSE(a.hidden);
  // The space monitor mirrors by itself: it gets the project position.
  EXPECT_EQ(space.balls.at("a").position, (TALVENPosition{1, 0.5f, -1}));

  EXPECT_EQ(engineCalls, 2);
  EXPECT_EQ(engine.at("a"), (TALVENPosition{1, 0.5f, -1}));
  EXPECT_EQ(engine.at("b"), (TALVENPosition{5, 0, 0}));
}

TEST_F(ObjectSync, BallMuteAndSoloSetTheLevelShown) {
  const struct {
    const char* name;
    std::set<std::string> muted, solo;
    float levelA, levelB;
  } cases[] = {
      {"none", {}, {}, 0.8f, 0.6f},
      {"a ball-muted", {"a"}, {}, 0.0f, 0.6f},
      {"b soloed", {}, {"b"}, 0.0f, 0.6f},
      {"a soloed and ball-muted", {"a"}, {"a"}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ballMutedTracks = c.muted;
    ballSoloTracks = c.solo;
    syncObjectsToScenes(*edit, scene, space);
    EXPECT_FLOAT_EQ(node("a").lastVol, c.levelA);
    EXPECT_EQ(node("a").hidden, c.levelA <= 0.001f);
    EXPECT_FLOAT_EQ(node("b").lastVol, c.levelB);
    EXPECT_EQ(node("b").hidden, c.levelB <= 0.001f);
    // Hidden balls still play: the engine hears every object.
    EXPECT_EQ(engine.size(), 2u);
  }
}

TEST_F(ObjectSync, OutsideTheRoomIsMarkedAfterSyncAndAfterPush) {
  syncObjectsToScenes(*edit, scene, space);
  EXPECT_FALSE(node("a").outside);
  EXPECT_TRUE(node("b").outside);

  EditTracks moved = edit->tracks();
  moved[0].x = 3;  // past the wall at 2 m
  moved[3].x = 0;
  edit->setTracks(moved);
  pushTrackPosition(*edit, scene, "a");
  pushTrackPosition(*edit, scene, "b");
  EXPECT_TRUE(node("a").outside);
  EXPECT_FALSE(node("b").outside);
  EXPECT_EQ(node("a").position, (TALVENPosition{-3, 0.5f, -1}));
  EXPECT_EQ(engine.at("a"), (TALVENPosition{3, 0.5f, -1}));
}

TEST_F(ObjectSync, PushUpdatesTheHaloOnlyForAKnownNewSpread) {
  syncObjectsToScenes(*edit, scene, space);
  const int updatesBefore = node("a").updates;
  trackSpreads["a"] = 0.5f;
  pushTrackPosition(*edit, scene, "a");
  EXPECT_FLOAT_EQ(node("a").spread(), 0.5f);
  EXPECT_FLOAT_EQ(node("a").haloScale, 1.5f);
  EXPECT_TRUE(node("a").haloShown);
  EXPECT_EQ(node("a").updates, updatesBefore + 1);

  trackSpreads["a"] = 3.0f;
  pushTrackPosition(*edit, scene, "a");
  EXPECT_FLOAT_EQ(node("a").haloScale, 2.0f);
  // No entry for b: its halo stays as it was.
  pushTrackPosition(*edit, scene, "b");
  EXPECT_FALSE(node("b").haloShown);

  const int calls = engineCalls;
  pushTrackPosition(*edit, scene, "nobody");
  EXPECT_EQ(engineCalls, calls);
}

TEST_F(ObjectSync, PushWithoutABallStillReachesTheEngine) {
  syncObjectsToScenes(*edit, scene, space);
  scene.clear();  // as while the scene is being rebuilt
  engine.clear();
  pushTrackPosition(*edit, scene, "a");
  EXPECT_EQ(engine.count("a"), 1u);
}

}  // namespace object_sync_test
