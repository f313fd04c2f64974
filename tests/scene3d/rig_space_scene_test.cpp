// The space monitor's scene without a screen: the fixed scene, the camera
// presets, the speaker boxes of a rig (kind, colour, place, facing the head)
// and their level glow with the held peak.
#include "scene3d/pose.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/vec_math.h"

#include <gtest/gtest.h>

#include <numeric>

namespace rig_space_scene_test {
namespace {

using scene3d::Node;
using scene3d::RigSpaceScene;

TALVENRigSpeaker speaker(std::string name, int64_t channel, float x, float y, float z) {
  return {std::move(name), channel, x, y, z};
}

// Reads the first material only, which is the one the speaker boxes are checked by.
double emissionOf(const Node& node) { return node.geometry()->materials[0].emissionIntensity; }

TEST(RigSpaceScene, FixedSceneHasItsGuidesHiddenAndTheLightLast) {
  RigSpaceScene space;
  const auto& kids = space.scene->root()->children();
  // An ASSERT, because the indexed reads up to kids[6] would run past the end of a shorter list.
  ASSERT_EQ(kids.size(), 7u);
  EXPECT_EQ(kids[0], space.cameraNode);
  EXPECT_EQ(kids[1], space.gridNode);
  EXPECT_EQ(kids[2], space.axisNode);
  EXPECT_EQ(kids[3], space.floorNode);
  EXPECT_EQ(kids[4], space.objectRoot);
  EXPECT_EQ(kids[5], space.trailRoot);
  ASSERT_TRUE(kids[6]->light());
  EXPECT_EQ(kids[6]->light()->intensity, 250);
  for (const Node* guide : {space.gridNode.get(), space.axisNode.get(), space.floorNode.get()})
    EXPECT_TRUE(guide->hidden()) << guide->name();
  EXPECT_EQ(space.gridNode->children().size(), 25u);
  EXPECT_EQ(space.floorNode->children().size(), 18u);
  EXPECT_TRUE(space.cameraNode->camera()->wantsHDR);
}

TEST(RigSpaceScene, CameraViewsByExactName) {
  RigSpaceScene space;
  const TALVENVec3 start = space.cameraNode->position();
  space.applyCameraView("Top");
  // The capital T matches no preset, so the camera stays exactly where the constructor put it.
  EXPECT_EQ(space.cameraNode->position(), start);
  space.applyCameraView("top");
  EXPECT_EQ(space.cameraNode->position(), (TALVENVec3{0, 9, 0.001}));
  space.applyCameraView("back");
  EXPECT_EQ(space.cameraNode->position(), (TALVENVec3{0, 0, -9}));
  // It looks at the listener: its −z points to the origin.
  const TALVENVec3 view = scene3d::transformDirection(scene3d::worldMatrixOf(*space.cameraNode, {}), {0, 0, -1});
  // The camera stands at z = −9, so the way to the origin is +z and the turned −z axis must come
  // out as z = 1.
  EXPECT_NEAR(view.z, 1, 1e-9);
}

TEST(RigSpaceScene, SpeakerKindColourAndPlace) {
  RigSpaceScene space;
  struct Case {
    TALVENRigSpeaker speaker;
    double size;
    TALVENColor colour;
  };
  // Each row pins one edge of the choice. "lfe" counts in either case and anywhere in the name,
  // but "LF" alone does not, and it wins over height: "SUB LFE" at y = 1 stays pink. Height
  // decides the rest, not the word "Top": y = 0.5 is still cyan and 0.51 is violet.
  const std::vector<Case> cases{
      {speaker("Lfe", 1, 0, 0, 2), 0.3, space.pink},     {speaker("SUB LFE", 2, 0, 1, 2), 0.3, space.pink},
      {speaker("LF", 3, 0, 0, 2), 0.2, space.cyan},      {speaker("Top", 4, 0, 0.5f, 2), 0.2, space.cyan},
      {speaker("Top2", 5, 0, 0.51f, 2), 0.2, space.violet}, {speaker("L", 6, 1, 0, 2), 0.2, space.cyan},
  };
  std::vector<TALVENRigSpeaker> rig;
  // The channels must differ from row to row, since the boxes are looked up by channel below.
  for (const Case& c : cases) rig.push_back(c.speaker);
  space.rebuildRig(rig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speaker.name);
    const Node& box = *space.speakerNodes.at(c.speaker.channel);
    EXPECT_DOUBLE_EQ(std::get<TALVENBoxShape>(box.geometry()->shape).width, c.size);
    const TALVENColor d = *box.geometry()->materials[0].diffuse;
    // Alpha is set to 1 on the box's side, so only red, green and blue are compared with the
    // palette colour.
    EXPECT_EQ((TALVENColor{d.r, d.g, d.b, 1}), c.colour);
    EXPECT_EQ(box.position().x, -c.speaker.x);  // model x = 1 stands at scene x = −1
    // The box faces the listener.
    const scene3d::Mat4 world = scene3d::worldMatrixOf(box, {});
    const TALVENVec3 front = scene3d::normalized(scene3d::transformDirection(world, {0, 0, -1}));
    // The head is at the origin, so the negated position of the box points to it. A dot product of
    // 1 between unit vectors means the same direction.
    const TALVENVec3 toHead = scene3d::normalized(-scene3d::translationOf(world));
    EXPECT_NEAR(scene3d::dot(front, toHead), 1, 1e-9);
  }
  // The loop compares with the scene's own colours and would pass with a changed pink, so its
  // value is pinned here.
  EXPECT_EQ(space.pink, (TALVENColor{1.0, 0.36, 0.62, 1}));
}

TEST(RigSpaceScene, RebuildingLeavesOneRig) {
  RigSpaceScene space;
  space.rebuildRig({speaker("L", 1, 1, 0, 2)});
  // Gives the first rig a held peak, so that the empty peaks after the second build show a reset.
  space.updateSpeakerLevels({0.5f});
  space.rebuildRig({speaker("L", 1, 1, 0, 2), speaker("R", 2, -1, 0, 2)});
  const auto& kids = space.scene->root()->children();
  EXPECT_EQ(std::count_if(kids.begin(), kids.end(), [](const auto& n) { return n->name() == "rig"; }), 1);
  EXPECT_TRUE(space.peaks.empty());
  EXPECT_EQ(space.speakerNodes.size(), 2u);
  // An empty rig keeps the room and the head.
  space.rebuildRig({});
  const auto rig = space.scene->root()->find("rig");
  ASSERT_TRUE(rig);
  EXPECT_EQ(rig->children().size(), 2u);
}

TEST(RigSpaceScene, LevelsGlowSwellAndHoldTheirPeak) {
  RigSpaceScene space;
  // Channel 2 has no speaker. Levels are listed from channel 1, so the third entry drives channel
  // 3.
  space.rebuildRig({speaker("L", 1, 1, 0, 2), speaker("Ltf", 3, 1, 1.4f, 1)});
  struct Step {
    std::vector<float> levels;
    double emission1, scale1, peak1, ring1Scale, peak3;
  };
  // The rows run in order on one scene, each starting from the peaks the last one left. Box glow
  // and size follow the current level at once, while the peak loses 6 % per update: 1, 0.94,
  // 0.8836. The ring's scale is 1 + 0.6 × peak, so 0.94 gives 1.564.
  const std::vector<Step> steps{
      {{0.5f}, 2.25, 1.35, 1, 1.6, 0},
      {{0.0f}, 0.05, 1, 0.94, 1.564, 0},
      {{0, 0, 0.1f}, 0.05, 1, 0.94 * 0.94, 1 + 0.6 * 0.94 * 0.94, 0.6},
      {{0, 0}, 0.05, 1, 0.94 * 0.94 * 0.94, 1 + 0.6 * 0.94 * 0.94 * 0.94, 0.6 * 0.94},  // channel 3 unreported: decays
      {{}, 0.05, 1, 0, 0, 0},  // an empty list: everything at rest (the ring only fades)
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    space.updateSpeakerLevels(s.levels);
    const Node& box = *space.speakerNodes.at(1);
    const Node& ring = *space.ringNodes.at(1);
    EXPECT_NEAR(emissionOf(box), s.emission1, 1e-6);
    EXPECT_NEAR(box.scale().x, s.scale1, 1e-6);
    EXPECT_NEAR(space.peaks.at(1), s.peak1, 1e-6);
    EXPECT_NEAR(ring.opacity(), s.peak1, 1e-6);
    // An empty list leaves the ring's scale alone, so the 0 in the last row is not compared.
    if (!s.levels.empty()) {
      EXPECT_NEAR(ring.scale().x, s.ring1Scale, 1e-6);
    }
    EXPECT_NEAR(space.peaks.at(3), s.peak3, 1e-6);
  }
}

TEST(RigSpaceScene, SwitchesAndWorldOpacity) {
  RigSpaceScene space;
  space.rebuildRig({speaker("L", 1, 1, 0, 2)});
  space.setSpeakersVisible(false);
  space.setRingsVisible(false);
  EXPECT_TRUE(space.speakerNodes.at(1)->hidden());
  EXPECT_TRUE(space.ringNodes.at(1)->hidden());

  auto room = Node::make("room");
  auto floor = Node::make("worldFloor");
  // An opacity of its own, to show below that fading the world does not overwrite nodes deeper
  // than the room.
  floor->setOpacity(0.4);
  room->addChild(floor);
  space.worldNode->addChild(room);
  // 1.5 is clamped to 1. At 0.0005 the world node is hidden, yet the room still receives the exact
  // value.
  for (const auto& [given, opacity, hidden] : {std::tuple{1.5, 1.0, false}, std::tuple{0.0005, 0.0005, true}}) {
    SCOPED_TRACE(given);
    space.setWorldOpacity(given);
    EXPECT_EQ(space.worldNode->hidden(), hidden);
    EXPECT_EQ(room->opacity(), opacity);
    EXPECT_EQ(floor->opacity(), 0.4);
  }
}

}  // namespace

}  // namespace rig_space_scene_test
