// The main window's object scene without a screen: tiers by object count,
// labels, the size and halo rules, trail segments on a hand-moved clock, the
// outside mark, the room's opacity and the overlay switches.
#include "fake_clock.h"
#include "scene3d/main_scene.h"
#include "scene3d/pose.h"
#include "scene3d/vec_math.h"
#include "scene_fixture.h"

#include <gtest/gtest.h>

namespace main_scene_test {
namespace {

using scene3d::Node;
using scene3d::TALVENScene;

// Members are built from top to bottom and destroyed in reverse, so the scene lives wholly within
// the globals and the hand-moved clock. Keep the scene last: otherwise it could run on the media
// clock for part of its life.
struct MainScene : ::testing::Test {
  SceneGlobals globals;
  FakeSceneClock clock;
  TALVENScene talven;

  // Rebuilds the scene with the given number of tracks and hands out the first object. The
  // reference is good only until the next rebuild or clear, which drops the object, so each test
  // fetches it again.
  TALVENScene::ObjectNode& only(int count = 1) {
    talven.rebuild(trackRows(count));
    return *talven.objectNode("trk_1");
  }
  // Trail segments (and anything else) under the scene's root beside the fixed stage.
  size_t rootChildren() const { return talven.scene->root()->children().size(); }
};

// Climbs the parent links from the node, which itself counts as inside. A detached node runs out
// of parents and gives false.
bool inScene(const Node& node, const Node& root) {
  for (const Node* up = &node; up; up = up->parent())
    if (up == &root) return true;
  return false;
}

TEST_F(MainScene, StagePointsTheListenerAndArrowToTheFrontAndTheAxesAlongTheirLines) {
  // The stage is addressed by child index: 2 is the listener, 3 to 5 the axes, 6 the front arrow,
  // and the world node comes last. A stage node inserted before these shifts the numbers used
  // here.
  const auto& kids = talven.scene->root()->children();
  const scene3d::PoseContext pose;
  // The listener's nose and the front arrow are cones standing along +y before they are turned.
  const Node& listener = *kids.at(2);
  for (const Node* cone : {listener.children().at(0).get(), kids.at(6).get()}) {
    const TALVENVec3 tip = scene3d::transformDirection(scene3d::worldMatrixOf(*cone, pose), {0, 1, 0});
    EXPECT_NEAR(tip.z, 1, 1e-9);
  }
  // The x, y and z axes: rods whose own +y runs along their line.
  const TALVENVec3 along[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    const TALVENVec3 d = scene3d::transformDirection(scene3d::worldMatrixOf(*kids.at(size_t(3 + i)), pose), {0, 1, 0});
    // A rod looks the same from both ends, so either direction along the axis passes; hence the
    // absolute value.
    EXPECT_NEAR(std::abs(scene3d::dot(scene3d::normalized(d), along[i])), 1, 1e-9) << "axis " << i;
  }
  EXPECT_EQ(kids.back(), talven.worldNode);
}

TEST_F(MainScene, RebuildCountsEveryTrackAndBuildsOnlySpatialObjects) {
  const size_t stage = rootChildren();
  talven.rebuild(trackRows(3, "stage"));
  EXPECT_EQ(sceneObjectCount, 3);
  EXPECT_TRUE(talven.objects.empty());
  // Stage tracks are counted but get no node, so the root keeps only what it had before.
  EXPECT_EQ(rootChildren(), stage);

  auto rows = trackRows(2);
  StudioTrack bgm = trackRows(1, "stage").front();
  bgm.id = "bgm";
  rows.push_back(bgm);
  talven.rebuild(rows);
  // Two spatial objects and one stage track make a count of 3 but only two nodes, each directly
  // under the root.
  EXPECT_EQ(sceneObjectCount, 3);
  ASSERT_EQ(talven.objects.size(), 2u);
  EXPECT_EQ(talven.objectNode("trk_2")->root->name(), "trk_2");
  EXPECT_EQ(talven.objectNode("trk_2")->root->parent(), talven.scene->root().get());
  EXPECT_EQ(rootChildren(), stage + 2);
  EXPECT_EQ(talven.objectNode("bgm"), nullptr);
  talven.clear();
  EXPECT_TRUE(talven.objects.empty());
  EXPECT_EQ(rootChildren(), stage);
  EXPECT_EQ(sceneObjectCount, 3);  // a clear keeps the count
}

TEST_F(MainScene, HDRAndHalosOnlyUpTo256Objects) {
  for (const auto& [count, rich] : {std::pair{256, true}, std::pair{257, false}}) {
    SCOPED_TRACE(count);
    talven.rebuild(trackRows(count));
    EXPECT_EQ(talven.cameraNode->camera()->wantsHDR, rich);
    const auto& node = *talven.objectNode("trk_1");
    // Above the limit the halo node still exists but has no parent, so it is not drawn and can
    // still be dereferenced here.
    EXPECT_EQ(node.haloNode->parent() == node.root.get(), rich);
  }
}

TEST_F(MainScene, NumberLabelsFollowTheLimitAndTheSelection) {
  struct Case {
    int64_t limit;
    bool selectedOn;
    bool numbers;        // every object numbered after the rebuild
    bool selectedLabel;  // the selected object shows a label
  };
  // With three objects a limit of 256 numbers all of them, while 2 and 0 number none. The selected
  // object then gets a label of its own if that switch is on.
  for (const Case c : {Case{256, true, true, true}, Case{2, true, false, true}, Case{0, true, false, true},
                       Case{0, false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", selected " << c.selectedOn);
    labelLimitCount = c.limit;
    labelSelectedOn = c.selectedOn;
    // Drops the selection of the previous row, so that the rebuild starts with nothing selected.
    talven.setSelectedLabel(std::nullopt);
    talven.rebuild(trackRows(3));
    EXPECT_EQ(talven.objectNode("trk_2")->numberNode != nullptr, c.numbers);
    talven.setSelectedLabel("trk_2");
    // The reference is taken after the selection because selecting may be what creates the label.
    // In the last row there is none, hence the null checks.
    const auto& label = talven.objectNode("trk_2")->numberNode;
    EXPECT_EQ(label && !label->hidden(), c.selectedLabel);
    // Moving the selection on hides the old label unless every number shows.
    talven.setSelectedLabel("trk_3");
    if (label) {
      EXPECT_EQ(label->hidden(), !c.numbers);
    }
  }
}

TEST_F(MainScene, VolumeHidesAtTheThresholdAndSizesTheBall) {
  for (const float size : {1.0f, 5.0f / 6.0f}) {
    ballScaleMain = size;
    auto& node = only();
    // The threshold itself still counts as silent: 0.001 hides the object and 0.0011 shows it.
    node.update({1, 0, 0}, 0.001f);
    EXPECT_TRUE(node.root->hidden());
    node.update({1, 0, 0}, 0.0011f);
    EXPECT_FALSE(node.root->hidden());
    // The node's scale is relative to a sphere of radius 0.18, so their product is the radius on
    // screen. The ball size multiplies that radius and the label's height but not the glow, which
    // follows the volume alone.
    EXPECT_NEAR(node.sphereNode->scale().x * 0.18, 0.1202 * size, 1e-4) << size;
    EXPECT_NEAR(node.numberNode->position().y, 0.42 * size, 1e-6);
    EXPECT_NEAR(node.sphere->materials[0].emissionIntensity, 0.9 * 0.0011 + 0.35, 1e-6);
  }
  // A new ball size reaches every object at once.
  auto& node = only();
  node.update({1, 0, 0}, 1.0f);
  ballScaleMain = 2.0f;
  // Changing the global resizes nothing by itself. This call applies it at each object's last
  // volume, so no new update is needed: full volume gives a radius of 0.34 × 2, or a scale of
  // about 3.78.
  talven.applyBallSize();
  EXPECT_NEAR(node.sphereNode->scale().x, 0.34 * 2 / 0.18, 1e-6);
  EXPECT_NEAR(node.numberNode->scale().x, 0.32, 1e-6);
}

TEST_F(MainScene, UpdateShowsTheStoredSpreadAsHaloAndCancelsADrag) {
  // The spread is stored before the object exists, so the new node has to pick it up during the
  // rebuild. The halo's scale is 1 + spread, here 1.4.
  trackSpreads["trk_1"] = 0.4f;
  auto& node = only();
  EXPECT_FALSE(node.haloNode->hidden());
  EXPECT_NEAR(node.haloNode->scale().x, 1.4, 1e-6);
  talven.setSpread("trk_1", 0.0005f);
  EXPECT_TRUE(node.haloNode->hidden());
  talven.setSpread("nobody", 0.9f);  // no node: nothing changes
  EXPECT_FLOAT_EQ(node.spread(), 0.0005f);
  // An unlimited spread of 3 would give a scale of 4; the halo stops at 2.
  node.setSpread(3.0f);
  // The wait would keep the root busy for five seconds, so it can be without actions below only
  // because update removed them.
  node.root->runAction(scene3d::Action::wait(5), "pos");
  node.update({0, 0, 1}, 0.5f);
  EXPECT_NEAR(node.haloNode->scale().x, 2.0, 1e-6);  // at most twice the ball
  EXPECT_FALSE(node.root->hasActions());
}

TEST_F(MainScene, TrailSegmentsOnlyForMovesAboveTheStep) {
  struct Step {
    TALVENPosition at;
    float volume;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t segments;
  };
  const std::vector<Case> cases{
      {"two short steps", {{{0, 0, 0}, 1}, {{0.03f, 0, 0}, 1}, {{0.06f, 0, 0}, 1}}, 0},
      {"one long step", {{{0, 0, 0}, 1}, {{0.05f, 0, 0}, 1}}, 1},
      {"silent, then far away", {{{0, 0, 0}, 1}, {{1, 0, 0}, 0}, {{2, 0, 0}, 0}, {{2, 1, 0}, 1}}, 1},
      {"first update only records", {{{5, 0, 0}, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& node = only();
    for (const Step& s : c.steps) node.update(s.at, s.volume);
    EXPECT_EQ(node.trailSegs.size(), c.segments);
  }
  // The segment across the gap stands between its ends, in the object's colour at half alpha.
  auto& node = only();
  node.update({0, 0, 0}, 1);
  node.update({0, 0, 2}, 1);
  const Node& segment = *node.trailSegs.back();
  EXPECT_FALSE(inScene(segment, *node.root));  // left behind as the ball moves on
  EXPECT_TRUE(inScene(segment, *talven.scene->root()));
  // The rod is centred between z = 0 and z = 2. Its length is checked as height times scale, so it
  // does not matter how the two share it.
  EXPECT_NEAR(segment.position().z, 1, 1e-6);
  const auto rod = std::get<TALVENCylinderShape>(segment.geometry()->shape);
  EXPECT_NEAR(rod.height * segment.scale().y, 2, 1e-6);
  EXPECT_EQ(rod.radius, 0.006);
  EXPECT_EQ(segment.geometry()->materials[0].diffuse->a, 0.5);
}

TEST_F(MainScene, TrailSegmentsFadeAfterTheirWaitAndTheSixtyFirstPushesOutTheFirst) {
  auto& node = only();
  node.update({0, 0, 0}, 1);
  node.update({1, 0, 0}, 1);
  // Holding the pointer keeps the node alive however the trail treats it later.
  const std::shared_ptr<Node> first = node.trailSegs.front();
  for (const auto& [t, opacity] : {std::pair{2.4, 1.0}, std::pair{3.25, 0.5}, std::pair{4.5, 0.0}}) {
    // The clock and the advance get the same time, because actions started by later updates take
    // their start from the clock.
    clock.now = t;
    talven.scene->advanceActions(t);
    EXPECT_NEAR(first->opacity(), opacity, 1e-9) << t;
  }
  EXPECT_TRUE(inScene(*first, *talven.scene->root()));  // faded, still there
  // Segment i runs from x = i − 1 to i; the 61st pushes out the one round x = 0.5.
  const auto standsAtTheFirst = [&] {
    const auto& segs = node.trailSegs;
    // Centres such as 0.5 and 60.5 are exact in binary, so comparing them with == is sound.
    return std::any_of(segs.begin(), segs.end(), [](const auto& s) { return s->position().x == 0.5; });
  };
  // These 59 moves and the one above fill the trail to its limit of 60. The next move, from x = 60
  // to 61, drops the oldest segment and adds one centred on 60.5.
  for (int i = 2; i <= 60; ++i) node.update({float(i), 0, 0}, 1);
  EXPECT_EQ(node.trailSegs.size(), 60u);
  EXPECT_TRUE(standsAtTheFirst());
  node.update({61, 0, 0}, 1);
  EXPECT_EQ(node.trailSegs.size(), 60u);
  EXPECT_FALSE(standsAtTheFirst());
  EXPECT_EQ(node.trailSegs.back()->position().x, 60.5);
  EXPECT_EQ(node.trailSegs.back()->opacity(), 1);
  EXPECT_EQ(node.trailHolder->children().size(), 60u);  // in the scene: exactly the kept ones
}

TEST_F(MainScene, RebuildAndClearTakeTheTrailsOfTheDroppedObjects) {
  const size_t stage = rootChildren();
  for (const bool rebuild : {true, false}) {
    SCOPED_TRACE(rebuild ? "rebuild" : "clear");
    auto& node = only(2);
    // Five updates give four segments, since the first only records where the object is.
    for (int i = 0; i < 5; ++i) node.update({float(i), 0, 0}, 1);
    ASSERT_EQ(node.trailSegs.size(), 4u);
    if (rebuild)
      talven.rebuild(trackRows(2));
    else
      talven.clear();
    // After a rebuild only the two new object roots may be added to the stage, and after a clear
    // nothing, so trails left under the root would show up in the count. The old node reference is
    // dead from here on.
    EXPECT_EQ(rootChildren(), stage + (rebuild ? 2 : 0));
  }
}

TEST_F(MainScene, SwitchingTrailsOffForgetsTheLastPosition) {
  auto& node = only();
  node.update({0, 0, 0}, 1);
  talven.setShowTrails(false);
  // An update with trails off clears the stored position. Otherwise the first update after
  // switching on would draw a segment across the whole pause, and two would be counted below
  // instead of one.
  node.update({1, 0, 0}, 1);
  EXPECT_FALSE(node.lastTrailPos);
  talven.setShowTrails(true);
  node.update({2, 0, 0}, 1);  // only records
  node.update({3, 0, 0}, 1);
  EXPECT_EQ(node.trailSegs.size(), 1u);
  // A rebuild gives new objects the scene's switch.
  talven.setShowTrails(false);
  EXPECT_FALSE(only().showTrail);
}

TEST_F(MainScene, OutsideMarkChangesOnlyOnAChange) {
  auto& node = only();
  // A copy, taken before the mark paints over the object's own colour.
  const TALVENColor own = node.color;
  node.setOutside(true);
  EXPECT_EQ(node.sphere->materials[0].diffuse, (TALVENColor{0.95, 0.35, 0.35, 1}));
  // The same flag again: no second ring, and the colour is left alone.
  node.sphere->materials[0].emission = TALVENColor{0, 1, 0, 1};
  node.setOutside(true);
  EXPECT_EQ(node.sphere->materials[0].emission, (TALVENColor{0, 1, 0, 1}));
  const auto rings = std::count(node.root->children().begin(), node.root->children().end(), node.warnRing);
  EXPECT_EQ(rings, 1);
  EXPECT_TRUE(std::holds_alternative<scene3d::BillboardConstraint>(*node.warnRing->constraint()));
  node.setOutside(false);
  EXPECT_EQ(node.sphere->materials[0].diffuse, own);
  // Clearing the mark hides the ring and keeps it, so marking again shows the same node instead of
  // adding another.
  EXPECT_TRUE(node.warnRing->hidden());
  node.setOutside(true);
  EXPECT_FALSE(node.warnRing->hidden());
  EXPECT_EQ(std::count(node.root->children().begin(), node.root->children().end(), node.warnRing), 1);
}

TEST_F(MainScene, WorldOpacityClampsAndLeavesTheFloorImage) {
  auto room = Node::make("room");
  auto floor = Node::make("worldFloor");
  auto tile = Node::make("tile");
  floor->setOpacity(0.3);
  floor->addChild(tile);
  room->addChild(floor);
  talven.worldNode->addChild(room);
  struct Case {
    double given, opacity;
    bool hidden;
  };
  // Values are clamped to 0 to 1 and NaN becomes 0. A tiny opacity such as 0.0005 is stored as
  // given, yet the world is hidden.
  for (const Case c : {Case{-0.5, 0, true}, Case{1.7, 1, false}, Case{0.0005, 0.0005, true}, Case{0.5, 0.5, false},
                       Case{std::nan(""), 0, true}}) {
    SCOPED_TRACE(c.given);
    talven.setWorldOpacity(c.given);
    EXPECT_EQ(talven.worldNode->hidden(), c.hidden);
    EXPECT_EQ(room->opacity(), c.opacity);
    // The opacity is written to the nodes below the world node one by one. The floor is skipped by
    // name and keeps its 0.3, but its children are still visited.
    EXPECT_EQ(tile->opacity(), c.opacity);  // below the floor, at any depth
    EXPECT_EQ(floor->opacity(), 0.3);
  }
}

TEST_F(MainScene, HiddenObjectsShowAgainOnTheirNextUpdate) {
  talven.rebuild(trackRows(2));
  // This hides the objects once and is no lasting switch: an audible update brings back its own
  // object, and the other stays hidden.
  talven.setObjectsVisible(false);
  talven.objectNode("trk_1")->update({1, 0, 0}, 0.5f);
  EXPECT_FALSE(talven.objectNode("trk_1")->root->hidden());
  EXPECT_TRUE(talven.objectNode("trk_2")->root->hidden());
}

TEST_F(MainScene, GhostTrailSwitchReachesOnlyGhostTrails) {
  auto holder = Node::make();
  auto ghost = Node::make("ghostTrail");
  holder->addChild(ghost);
  talven.scene->root()->addChild(holder);
  auto preview = Node::make("__preview__");
  talven.scene->root()->addChild(preview);
  // Ghost trails are found by name at any depth, here inside a holder, so the preview node is left
  // alone.
  talven.setGhostTrailsVisible(false);
  EXPECT_TRUE(ghost->hidden());
  EXPECT_FALSE(preview->hidden());
  // The preview is also found by name: this node is detached although no preview was ever started.
  talven.stopPreview();
  EXPECT_EQ(preview->parent(), nullptr);
}

}  // namespace

}  // namespace main_scene_test
