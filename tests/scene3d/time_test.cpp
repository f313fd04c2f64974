// Actions and animated transactions on a fake scene clock.
#include "fake_clock.h"
#include "scene3d/scene.h"
#include "scene3d/vec_math.h"

#include <gtest/gtest.h>

namespace time_test {
namespace {

using scene3d::Action;
using scene3d::Node;
using scene3d::Transaction;

class SceneTime : public ::testing::Test {
 protected:
  SceneTime() { scene.root()->addChild(node); }
  double opacityAt(double t) {
    clock.now = t;
    scene.advanceActions(t);
    return node->opacity();
  }
  FakeSceneClock clock;
  scene3d::Scene scene;
  std::shared_ptr<Node> node = Node::make("n");
};

TEST_F(SceneTime, TransactionGlidesPositionScaleAndOpacityLinearly) {
  {
    Transaction tx(0.02);
    node->setPosition({2, 0, -4});
    node->setScale({3, 3, 3});
    node->setOpacity(0);
  }
  // The model holds the new values at once; what is drawn glides.
  EXPECT_EQ(node->position(), (TALVENVec3{2, 0, -4}));
  const struct {
    double t;
    TALVENVec3 position;
    double scale, opacity;
  } rows[] = {{0, {0, 0, 0}, 1, 1}, {0.01, {1, 0, -2}, 2, 0.5}, {0.02, {2, 0, -4}, 3, 0}, {5, {2, 0, -4}, 3, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.t);
    EXPECT_NEAR(scene3d::length(node->presentedPosition(r.t) - r.position), 0, 1e-12);
    EXPECT_NEAR(node->presentedScale(r.t).y, r.scale, 1e-12);
    EXPECT_NEAR(node->presentedOpacity(r.t), r.opacity, 1e-12);
  }

  // A new change part way glides on from what is shown then.
  clock.now = 0.01;
  {
    Transaction tx(0.02);
    node->setPosition({0, 0, 0});
  }
  EXPECT_NEAR(node->presentedPosition(0.01).x, 1, 1e-12);
  EXPECT_NEAR(node->presentedPosition(0.02).x, 0.5, 1e-12);
}

TEST_F(SceneTime, DurationZeroAppliesAtOnceAndTransactionsNest) {
  {
    Transaction outer(1.0);
    node->setPosition({1, 0, 0});  // glides over 1 s
    {
      Transaction inner(0);
      node->setScale({2, 2, 2});  // at once
    }
    node->setOpacity(0.5);  // the outer duration again
  }
  EXPECT_NEAR(node->presentedPosition(0.5).x, 0.5, 1e-12);
  EXPECT_EQ(node->presentedScale(0).x, 2);
  EXPECT_NEAR(node->presentedOpacity(0.5), 0.75, 1e-12);
  // Outside every transaction a change is immediate and ends a running glide.
  node->setPosition({4, 0, 0});
  EXPECT_EQ(node->presentedPosition(0.1).x, 4);
}

TEST_F(SceneTime, WaitThenFadeOutKeepsOpacityZero) {
  node->runAction(Action::sequence({Action::wait(2.5), Action::fadeOut(1.5)}));
  const struct {
    double t, opacity;
  } rows[] = {{0, 1}, {2.4, 1}, {2.5, 1}, {3.25, 0.5}, {4.0, 0}, {9.0, 0}};
  for (const auto& r : rows) EXPECT_NEAR(opacityAt(r.t), r.opacity, 1e-12) << r.t;
  EXPECT_FALSE(node->hasActions());
}

TEST_F(SceneTime, RemovingActionsStopsAFade) {
  node->runAction(Action::sequence({Action::wait(2.5), Action::fadeOut(1.5)}));
  EXPECT_NEAR(opacityAt(3.25), 0.5, 1e-12);
  node->removeAllActions();
  EXPECT_NEAR(opacityAt(4.5), 0.5, 1e-12);
}

TEST_F(SceneTime, NamedActionIsCancelledAndReplacedByName) {
  node->runAction(Action::fadeOut(1.0), "fade");
  EXPECT_NEAR(opacityAt(0.25), 0.75, 1e-12);
  node->removeAction("other");
  EXPECT_NEAR(opacityAt(0.5), 0.5, 1e-12);
  node->removeAction("fade");
  EXPECT_NEAR(opacityAt(0.75), 0.5, 1e-12);

  // Starting another under the same key replaces the first: one fade runs, from 0.5.
  node->runAction(Action::fadeOut(1.0), "fade");
  node->runAction(Action::sequence({Action::wait(1.0), Action::fadeOut(1.0)}), "fade");
  EXPECT_NEAR(opacityAt(1.5), 0.5, 1e-12);
  EXPECT_NEAR(opacityAt(2.25), 0.25, 1e-12);
}

}  // namespace

}  // namespace time_test
