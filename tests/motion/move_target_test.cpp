// The pick of a position: the handle's stem, the mirrored placement, the
// commit action's fate on accept, cancel and a second begin, and the log.
#include "handle_stage.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <optional>

namespace move_target_test {
namespace {

using scene3d::Node;

// Checks the handle node by itself first, then the move target that places it in a stage. The node
// tests build a handle, fit its stem to a height and read the stem back through these two helpers.
// The target tests run begin, moveTo and then accept or cancel, and look at the handle in the
// stage, the commit action and the log. Scene x is the target's x with its sign turned. The
// helpers expect a handle whose stem exists and is a cylinder; std::get throws on another shape.
std::shared_ptr<Node> stemOf(Node& handle) { return handle.find("moveHandleStem"); }
double stemHeight(Node& handle) { return std::get<TALVENCylinderShape>(stemOf(handle)->geometry()->shape).height; }

TEST(MoveHandleNode, StemReachesTheFloorAndHidesWhenShort) {
  const struct {
    float y;
    double height, centre;
    bool hidden;
  } cases[] = {{0, 0.001, 0, true}, {0.01f, 0.01, -0.005, true}, {-1.5f, 1.5, 0.75, false}, {2, 2, -1, false}};
  // The stem spans the gap between the handle and height 0, so its length is |y| and its centre,
  // relative to the handle, is -y / 2. At y = 2 that gives 2 and -1; at y = -1.5 the stem points
  // up, with 1.5 and 0.75. At y = 0 the length stays at 0.001 instead of 0, and the stem is
  // hidden.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    auto handle = motion::makeMoveHandleNode();
    motion::updateMoveHandleStem(*handle, c.y);
    EXPECT_NEAR(stemHeight(*handle), c.height, 1e-6);
    EXPECT_NEAR(stemOf(*handle)->position().y, c.centre, 1e-6);
    EXPECT_EQ(stemOf(*handle)->hidden(), c.hidden);
  }
}

TEST(MoveHandleNode, AStemThatIsMissingOrNoCylinderIsLeftAlone) {
  auto noStem = Node::make("moveHandle");
  motion::updateMoveHandleStem(*noStem, 3);  // nothing to fit, nothing breaks
  auto handle = motion::makeMoveHandleNode();
  // With a sphere in the stem's place the update must neither throw nor move or hide the node, so
  // position and visibility are read directly and not through stemHeight().
  stemOf(*handle)->geometry()->shape = TALVENSphereShape{0.1};
  motion::updateMoveHandleStem(*handle, 3);
  EXPECT_EQ(stemOf(*handle)->position(), TALVENVec3{});
  EXPECT_FALSE(stemOf(*handle)->hidden());
}

TEST(MoveHandleNode, TheBallIsTheGrabbableAmberSphere) {
  auto handle = motion::makeMoveHandleNode();
  EXPECT_EQ(handle->name(), "moveHandle");
  EXPECT_FALSE(handle->geometry());
  // ASSERT, because front() below must not run on an empty list.
  ASSERT_EQ(handle->children().size(), 5u);
  const auto ball = handle->children().front();
  EXPECT_EQ(ball->name(), "moveHandleBall");
  EXPECT_EQ(std::get<TALVENSphereShape>(ball->geometry()->shape), (TALVENSphereShape{0.16, 8}));
  const auto& material = ball->geometry()->materials[0];
  EXPECT_EQ(material.lighting, TALVENLighting::constant);
  EXPECT_EQ(material.emission, (TALVENColor{1.0, 0.8, 0.3, 1.0}));
  EXPECT_EQ(material.emissionIntensity, 0.9);
}

class MoveTargetTest : public ::testing::Test {
 protected:
  MoveTargetTest() { target.setStage(&stage); }
  // Declared before target, which holds its address through setStage(), so the stage is destroyed
  // after it.
  RootHandleStage stage;
  TALVENMoveTarget target;
};

TEST_F(MoveTargetTest, TheHandleStandsMirroredAndFollowsTheTarget) {
  target.begin(QStringLiteral("Orbit · 2"), {2, 1, -1}, {});
  ASSERT_TRUE(stage.handle);
  EXPECT_EQ(stage.handle->parent(), stage.root.get());
  EXPECT_EQ(stage.handle->position(), (TALVENVec3{-2, 1, -1}));
  target.moveTo({3, -1.5f, 0.5f});
  EXPECT_EQ(stage.handle->position(), (TALVENVec3{-3, -1.5, 0.5}));
  EXPECT_NEAR(stemHeight(*stage.handle), 1.5, 1e-6);
  // A further begin moves the handle it has instead of building a second.
  target.begin(QStringLiteral("Orbit · 3"), {1, 0, 0}, {});
  // One child under the root shows that the first handle was reused and not left behind beside a
  // new one.
  EXPECT_EQ(stage.root->children().size(), 1u);
  EXPECT_EQ(stage.handle->position(), (TALVENVec3{-1, 0, 0}));
}

TEST_F(MoveTargetTest, AcceptCommitsCancelDoesNotAndBothEndThePick) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    std::optional<TALVENPosition> committed;
    target.begin(QStringLiteral("Orbit · 2"), {0, 0, 0}, [&](TALVENPosition p) { committed = p; });
    target.moveTo({1, 2, 3});
    accept ? target.accept() : target.cancel();
    EXPECT_EQ(committed, accept ? std::optional<TALVENPosition>({1, 2, 3}) : std::nullopt);
    EXPECT_FALSE(target.active());
    EXPECT_EQ(target.title(), QString());
    // Ending the pick clears the title but keeps the last position, after a cancel as well.
    EXPECT_EQ(target.pos(), (TALVENPosition{1, 2, 3}));
    EXPECT_FALSE(stage.handle);
    EXPECT_TRUE(stage.root->children().empty());
  }
}

TEST_F(MoveTargetTest, ASecondBeginDropsTheFirstCommitUnseen) {
  int first = 0, second = 0;
  target.begin(QStringLiteral("A"), {0, 0, 0}, [&](TALVENPosition) { ++first; });
  target.begin(QStringLiteral("B"), {1, 0, 0}, [&](TALVENPosition) { ++second; });
  target.accept();
  // The first accept() has used up the action, so second stays at 1.
  target.accept();  // the pick is over: nothing is left to call
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(MoveTargetTest, WithoutAStageOnlyTheFieldsChange) {
  TALVENMoveTarget alone;
  alone.begin(QStringLiteral("A"), {1, 1, 1}, {});
  alone.moveTo({2, 2, 2});
  alone.accept();
  EXPECT_EQ(alone.pos(), (TALVENPosition{2, 2, 2}));
  EXPECT_FALSE(alone.active());
}

TEST_F(MoveTargetTest, TheThreeLogLines) {
  LogCapture log;
  // The commit action is empty here, and accept() has to cope with that and still write its line.
  target.begin(QStringLiteral("Orbit · 2"), {1, 2, 3}, {});
  target.moveTo({1, -0.25f, 0.1f});
  target.accept();
  target.begin(QStringLiteral("Orbit · 2"), {1, 2, 3}, {});
  target.cancel();
  // Two picks give four lines, as each begins with the same text. Numbers appear in their shortest
  // float form with at least one decimal: 1 becomes 1.0, and 0.1f stays 0.1 without the extra
  // digits a double would show.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"🎯 Ziel setzen: Orbit · 2", "🎯 Ziel uebernommen: 1.0, -0.25, 0.1",
                                                     "🎯 Ziel setzen: Orbit · 2", "🎯 Ziel verworfen"}));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "🎯 Ziel verworfen"));
}

}  // namespace

}  // namespace move_target_test
