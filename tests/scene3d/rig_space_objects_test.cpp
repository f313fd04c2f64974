// The object balls of the space monitor's scene without a screen: rebuilds,
// the quality tiers, labels, the level pump, ball mute and rehearsal, trails,
// halos and the move handle, and the ball colour rules.
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "fake_clock.h"
#include "mixer/voice_mixer.h"
#include "scene3d/ball_colors.h"
#include "scene3d/rig_space_scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rig_space_objects_test {
namespace {

using scene3d::Node;
using scene3d::RigSpaceScene;
using Objects = std::vector<std::pair<std::string, int64_t>>;

// Drives a RigSpaceScene by calls alone and reads the results from its maps of balls, labels and
// halos and from its trail root. rebuildObjects comes first, as it makes the nodes that
// setObjectLevel, moveObject, selectLabel and the rest then look up by id. Levels move a ball only
// while the shared mixer plays, so tests about the pump set that flag themselves. Mute lists,
// label limits and colour modes are process-wide and are set before the calls that read them. The
// helper here supplies ids t1 to tn with the numbers 1 to n.
Objects numbered(int n) {
  Objects objects;
  for (int i = 1; i <= n; ++i) objects.emplace_back("t" + std::to_string(i), i);
  return objects;
}

// Restores every process-wide value these tests change.
class RigSpaceObjects : public ::testing::Test {
 protected:
  // The settings write the mirrors as they first load (the palette of the
  // first ball loads them): load them before a test sets its own values.
  RigSpaceObjects() { TALVENPrefs::shared(); }
  // Cleaning up in the destructor also covers a test that an ASSERT ends early.
  ~RigSpaceObjects() override {
    playing(false);
    ballMutedTracks.clear();
    ballSoloTracks.clear();
    trackSpreads.clear();
    labelLimitCount = 256;
    labelSelectedOn = true;
    ballColorModeDefault = "palette";
    deckBallRules = {};
  }
  static void playing(bool on) { TALVENVoiceMixer::shared().isPlaying.store(on); }
  static double scaleOf(const Node& ball) { return ball.scale().x; }
  // Needs a ball with geometry, at least one material and a diffuse colour set.
  static TALVENColor colourOf(Node& ball) { return *ball.geometry()->materials[0].diffuse; }

  FakeSceneClock clock;
  RigSpaceScene space;
};

TEST_F(RigSpaceObjects, AnUnchangedSetOfIdsChangesNothing) {
  space.rebuildObjects({{"a", 1}, {"b", 2}, {"c", 3}});
  const auto ballA = space.objBalls.at("a");
  // A marker value: if a rebuild ran after all, it would overwrite the 99 with its own count.
  sceneObjectCount = 99;  // another scene's rebuild
  // The same ids in another order, then with other numbers. Neither counts as a change, so label a
  // still reads "1" although its number is now 7.
  for (const Objects& same : {Objects{{"c", 3}, {"a", 1}, {"b", 2}}, Objects{{"a", 7}, {"b", 0}, {"c", 9}}}) {
    space.rebuildObjects(same);
    EXPECT_EQ(space.objBalls.at("a"), ballA);
    EXPECT_EQ(sceneObjectCount, 99);
    EXPECT_EQ(std::get<TALVENTextShape>(space.objLabels.at("a")->geometry()->shape).text, "1");
  }
  space.rebuildObjects({{"a", 1}, {"b", 2}});
  // Losing one id renews the remaining balls too. ballA still holds the old node, so its address
  // cannot be reused and the inequality is reliable.
  EXPECT_NE(space.objBalls.at("a"), ballA);
  EXPECT_EQ(sceneObjectCount, 2);
  EXPECT_EQ(space.objectRoot->children().size(), 4u);  // two balls, two halos
}

TEST_F(RigSpaceObjects, QualityTiersByObjectCount) {
  // 256 is the last count with HDR and halos, and 257 the first without. From there the level
  // changes opacity but not size, and at 1025 it no longer reaches the ball.
  const struct {
    int count;
    bool hdr, halos;
    double scaleAtFullLevel;
    bool levelTouchesBall;
  } cases[] = {{256, true, true, 1.45, true}, {257, false, false, 1, true}, {1025, false, false, 1, false}};
  playing(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    space.rebuildObjects(numbered(c.count));
    EXPECT_EQ(space.cameraNode->camera()->wantsHDR, c.hdr);
    EXPECT_EQ(space.objHalos.size(), c.halos ? size_t(c.count) : 0u);
    // Asking for a spread must not create a halo in the tiers that go without.
    space.updateSpreadHalo("t1", 0.5f);
    EXPECT_EQ(space.objHalos.contains("t1"), c.halos);
    space.setObjectLevel("t1", 1.0f);
    const Node& ball = *space.objBalls.at("t1");
    // Full level gives 0.55 + 0.9 × 1 = 1.45 in the first tier.
    EXPECT_NEAR(scaleOf(ball), c.levelTouchesBall ? c.scaleAtFullLevel : 1, 1e-9);
    EXPECT_EQ(ball.opacity(), 1);  // f = 1 gives full opacity in every tier
    // objVN holds t1 in just those tiers where the level gets through to the ball.
    EXPECT_EQ(space.objVN.contains("t1"), c.levelTouchesBall);
  }
}

TEST_F(RigSpaceObjects, PumpStepsDecideWhetherALevelIsWritten) {
  playing(true);
  // f ≈ 0.760 and 0.800: steps 18 and 19 of 24, but both step 6 of 8.
  const struct {
    int count;
    bool secondWritten;
  } cases[] = {{256, true}, {257, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    space.rebuildObjects(numbered(c.count));
    // 0.0724 is about -22.8 dB; (54 - 22.8) / 54 is 0.578, and its square root is the 0.760.
    space.setObjectLevel("t1", 0.0724f);
    const double first = space.objBalls.at("t1")->opacity();
    // The opacity follows the exact f. Step 18 of 24 would be 0.75 and give 0.780 instead of
    // 0.789, so the steps decide whether to write, not what is written.
    EXPECT_NEAR(first, 0.12 + 0.88 * 0.760, 0.001);
    space.setObjectLevel("t1", 0.1067f);
    // With 24 steps the opacity goes on to about 0.824; with 8 steps the second level is dropped.
    EXPECT_EQ(space.objBalls.at("t1")->opacity() != first, c.secondWritten);
  }
}

TEST_F(RigSpaceObjects, PumpCurveAndTheStoppedMixer) {
  // f is the square root of the level's place in a 54 dB range: 0.1 is -20 dB and gives √(34/54),
  // about 0.794, while 0.001 is -60 dB, below the range, and gives 0.
  const struct {
    float level;
    double f;
  } cases[] = {{1.0f, 1.0}, {0.1f, std::sqrt(34.0 / 54)}, {0.001f, 0.0}};
  space.rebuildObjects(numbered(3));
  for (const bool isPlaying : {true, false}) {
    playing(isPlaying);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.level << (isPlaying ? " playing" : " stopped"));
      space.refreshBallStyle();  // forgets the caches: every level is written
      space.setObjectLevel("t2", c.level);
      const Node& ball = *space.objBalls.at("t2");
      // A stopped mixer leaves the ball at size 1 and full opacity whatever the level, so silent
      // balls do not shrink away.
      EXPECT_NEAR(scaleOf(ball), isPlaying ? 0.55 + 0.9 * c.f : 1, 1e-6);
      EXPECT_NEAR(ball.opacity(), isPlaying ? 0.12 + 0.88 * c.f : 1, 1e-6);
    }
  }
  EXPECT_NEAR(std::sqrt(34.0 / 54), 0.794, 0.001);
}

TEST_F(RigSpaceObjects, LabelsWithLimitZeroShowOnlyTheSelection) {
  labelLimitCount = 0;
  space.rebuildObjects({{"a", 1}, {"b", 2}, {"zero", 0}});
  EXPECT_TRUE(space.objLabels.empty());
  // The rebuild made no label at all, so selecting has to create this one.
  space.selectLabel("a");
  ASSERT_TRUE(space.objLabels.contains("a"));
  EXPECT_FALSE(space.objLabels.at("a")->hidden());
  // As a child of the ball, the label goes along when the ball moves.
  EXPECT_EQ(space.objLabels.at("a")->parent(), space.objBalls.at("a").get());
  space.selectLabel("b");
  // The label of the former selection is hidden but stays in the map.
  EXPECT_TRUE(space.objLabels.at("a")->hidden());
  EXPECT_FALSE(space.objLabels.at("b")->hidden());
  space.selectLabel("zero");
  // An object numbered 0 gets no label even when selected, yet the selection is recorded.
  EXPECT_FALSE(space.objLabels.contains("zero"));
  EXPECT_EQ(space.selectedLabelID, "zero");
  space.selectLabel("ghost");  // no ball: the id is still recorded
  EXPECT_EQ(space.selectedLabelID, "ghost");
}

TEST_F(RigSpaceObjects, NumberZeroIsNeverLabelled) {
  space.rebuildObjects({{"a", 1}, {"zero", 0}});
  EXPECT_TRUE(space.objLabels.contains("a"));
  EXPECT_FALSE(space.objLabels.contains("zero"));
}

TEST_F(RigSpaceObjects, ABallMutedBallHidesButMovesAndShowsWhileRehearsed) {
  space.rebuildObjects({{"a", 1}, {"b", 2}});
  ballMutedTracks = {"a"};
  for (const bool rehearsed : {false, true}) {
    SCOPED_TRACE(rehearsed);
    rehearsed ? space.highlightAudition("a", 1, 0, 0) : space.clearAudition();
    // Brings the ball to a known start. In the second round this move may draw a segment itself,
    // so the count is taken after it.
    space.moveObject("a", 0, 0, 0);
    const size_t segments = space.trailRoot->children().size();
    space.moveObject("a", 1, 0, 0);
    space.setObjectLevel("a", 0.5f);
    // x is mirrored between the object's coordinates and the scene: a move to 1 puts the ball at
    // -1. The position is kept up even while the ball is hidden.
    EXPECT_EQ(space.objBalls.at("a")->position(), (TALVENVec3{-1, 0, 0}));
    EXPECT_EQ(space.objBalls.at("a")->hidden(), !rehearsed);
    EXPECT_EQ(space.trailRoot->children().size(), segments + (rehearsed ? 1 : 0));
  }
  // The loop ends with a still rehearsed, which dims the other balls.
  EXPECT_EQ(space.objBalls.at("b")->opacity(), 0.18);
  space.highlightAudition("a", 1, 0, 0);
  // The three numbers passed to highlightAudition are the red, green and blue of the highlight.
  EXPECT_EQ(colourOf(*space.objBalls.at("a")), (TALVENColor{1, 0, 0, 1}));
  EXPECT_EQ(space.objBalls.at("a")->geometry()->materials[0].emissionIntensity, 1.6);
  space.clearAudition();
  EXPECT_EQ(space.objBalls.at("b")->opacity(), 1);
  EXPECT_EQ(space.auditionID, "");
}

TEST_F(RigSpaceObjects, TrailsFollowTheOriginEvenWhileHidden) {
  space.rebuildObjects({{"a", 1}});
  space.moveObject("a", 0, 0, 0);  // the first move draws nothing
  space.moveObject("a", 0.03f, 0, 0);  // too short
  EXPECT_TRUE(space.trailRoot->children().empty());
  space.trailRoot->setHidden(true);
  // Nothing is drawn while the trails are hidden, but the start of the next segment moves on to 3.
  space.moveObject("a", 3, 0, 0);
  EXPECT_TRUE(space.trailRoot->children().empty());
  space.trailRoot->setHidden(false);
  space.moveObject("a", 3.5f, 0, 0);
  ASSERT_EQ(space.trailRoot->children().size(), 1u);
  const auto& segment = *space.trailRoot->children().front();
  EXPECT_NEAR(std::get<TALVENCylinderShape>(segment.geometry()->shape).height, 0.5, 1e-6);  // no jump from 0
  // A segment sits halfway between its ends: 3 and 3.5 give 3.25, mirrored in x.
  EXPECT_NEAR(segment.position().x, -3.25, 1e-6);
}

TEST_F(RigSpaceObjects, TheSegmentOverTheCapEvictsTheOldest) {
  space.rebuildObjects({{"a", 1}});
  space.moveObject("a", 0, 0, 0);
  // Steps of 0.1 are long enough to draw, so 140 moves after the first fill the trail exactly to
  // its cap.
  for (int i = 1; i <= 140; ++i) space.moveObject("a", 0.1f * float(i), 0, 0);
  ASSERT_EQ(space.trailRoot->children().size(), 140u);
  const auto first = space.trailRoot->children().front();
  const auto second = space.trailRoot->children()[1];
  space.moveObject("a", 20, 0, 0);
  EXPECT_EQ(space.trailRoot->children().size(), 140u);
  EXPECT_EQ(space.trailRoot->children().front(), second);
  // The local pointer keeps the evicted segment alive, so its missing parent can still be checked.
  EXPECT_EQ(first->parent(), nullptr);
}

TEST_F(RigSpaceObjects, SpreadHalo) {
  space.rebuildObjects({{"a", 1}});
  space.moveObject("a", 1, 2, 3);
  // The scale is 1 plus the spread, so 0.5 gives 1.5, and it stops at 2, where 3.0 would give 4. A
  // spread of 0.001 is too small to show a halo, and its scale is not checked.
  const struct {
    float spread;
    bool shown;
    double scale;
  } cases[] = {{0.001f, false, 1}, {0.5f, true, 1.5}, {3.0f, true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spread);
    space.updateSpreadHalo("a", c.spread);
    const Node& halo = *space.objHalos.at("a");
    EXPECT_EQ(halo.hidden(), !c.shown);
    if (c.shown) {
      EXPECT_EQ(halo.scale().x, c.scale);
      // The halo takes the place of a ball moved before the spread was set, with the same mirrored
      // x.
      EXPECT_EQ(halo.position(), (TALVENVec3{-1, 2, 3}));
    }
  }
}

TEST_F(RigSpaceObjects, TwoPlacementsMakeOneHandle) {
  // The unary plus turns the lambda into a plain function pointer.
  const auto make = +[] { return Node::make("moveHandle"); };
  // Writes the height it was given into the name, so the test can tell which placement was fitted
  // last.
  const auto fit = +[](Node& handle, float y) { handle.setName("moveHandle y" + std::to_string(int(y))); };
  space.placeMoveHandle({2, 1, 0}, make, fit);
  const auto handle = space.moveHandle;
  space.placeMoveHandle({3, 2, 1}, make, fit);
  EXPECT_EQ(space.moveHandle, handle);
  EXPECT_EQ(handle->position(), (TALVENVec3{-3, 2, 1}));
  // The second placement fits the existing handle again, with its own y of 2.
  EXPECT_EQ(handle->name(), "moveHandle y2");
  // Placing the handle twice must not hang it under the root twice.
  EXPECT_EQ(std::ranges::count(space.scene->root()->children(), handle), 1);
  space.rebuildObjects(numbered(2));  // survives a rebuild
  EXPECT_EQ(handle->parent(), space.scene->root().get());
}

TEST_F(RigSpaceObjects, BallColourRules) {
  const TALVENColor base{0.2, 0.4, 0.6, 1};
  ballColorHexDefault = "FF8000";
  // palette passes the base colour through, single reads the hex setting (80 is 128 of 255) and
  // level mixes a colour from the level. The first two keys contain the hex setting; the key for
  // level does not.
  const struct {
    const char* mode;
    float level;
    TALVENColor colour;
    std::string key;
  } cases[] = {
      {"palette", 0.3f, base, "paletteFF8000"},
      {"single", 0.3f, {1, 128.0 / 255, 0, 1}, "singleFF8000"},
      {"level", 0.25f, {0.5, 0.85, 0.15, 1}, "l5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ballColorModeDefault = c.mode;
    const TALVENColor got = deckObjectColor("t1", base, c.level);
    // The shell's colours keep 16 bits a channel.
    EXPECT_NEAR(got.r, c.colour.r, 1e-4);
    EXPECT_NEAR(got.g, c.colour.g, 1e-4);
    EXPECT_NEAR(got.b, c.colour.b, 1e-4);
    EXPECT_EQ(deckObjectColorKey("t1", c.level), c.key);
  }
  ballPumpOn = false;
  // No deck rules are set yet, so the global pump setting alone decides.
  EXPECT_FALSE(deckObjectPumps("t1"));
  ballPumpOn = true;
  // A deck's own rules take its objects.
  deckBallRules.owns.fill([](const std::string& id) { return id.starts_with("deck"); });
  deckBallRules.color.fill([](const std::string&, TALVENColor, float) { return TALVENColor{0, 0, 1, 1}; });
  deckBallRules.pumps.fill([](const std::string&) { return false; });
  EXPECT_EQ(deckObjectColor("deckA.1", base, 0.5f), (TALVENColor{0, 0, 1, 1}));
  // The deck's rule wins over ballPumpOn, which is true at this point.
  EXPECT_FALSE(deckObjectPumps("deckA.1"));
  // t1 is not owned by a deck, so it still follows the global setting.
  EXPECT_TRUE(deckObjectPumps("t1"));
}

}  // namespace

}  // namespace rig_space_objects_test
