// Picking: every shown node on the ray through a view point, nearest first.
#include "scene3d/projection.h"

#include <gtest/gtest.h>

namespace hit_test {
namespace {

using scene3d::Node;

std::shared_ptr<Node> ball(const std::string& name, TALVENVec3 at, double radius) {
  auto n = Node::make(name);
  n->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENSphereShape{radius}, {}}));
  n->setPosition(at);
  return n;
}

class Picking : public ::testing::Test {
 protected:
  Picking() {
    camera->camera() = scene3d::Camera{.zNear = 0.05, .zFar = 500};
    camera->setPosition({0, 0, 10});
    root->addChild(camera);
    // Two balls on the line of sight through the centre, the far one added first.
    root->addChild(ball("far", {0, 0, -3}, 0.18));
    root->addChild(ball("near", {0, 0, 0}, 0.18));
    // A ball with a halo twice its size around it.
    auto object = Node::make("trk_1");
    object->setPosition({2, 0, 0});
    object->addChild(ball("ball", {}, 0.18));
    auto halo = ball("halo", {}, 0.18);
    halo->setScale({2, 2, 2});
    object->addChild(halo);
    root->addChild(object);
    // A ball inside a hidden group.
    auto group = Node::make("group");
    group->setHidden(true);
    group->addChild(ball("hidden", {-2, 0, 0}, 0.5));
    root->addChild(group);
    auto faded = ball("faded", {0, -2, 0}, 0.5);
    faded->setOpacity(0);
    root->addChild(faded);
    // A ring turned to face the camera, hit only on its pipe.
    auto ring = Node::make("ring");
    ring->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENTorusShape{0.3, 0.018}, {}}));
    ring->setPosition({0, 2, 0});
    ring->setEulerAngles({1.5707963267948966, 0, 0});
    root->addChild(ring);
  }
  std::vector<std::string> namesAt(TALVENVec3 scenePoint) {
    const scene3d::ViewProjection view(*camera, {0, 0, 800, 600}, 0);
    const TALVENVec3 w = view.project(scenePoint);
    std::vector<std::string> names;
    for (const auto& hit : scene3d::hitTest(*root, view, w.x, w.y)) names.push_back(hit.node->name());
    return names;
  }
  std::shared_ptr<Node> root = Node::make();
  std::shared_ptr<Node> camera = Node::make("camera");
};

TEST_F(Picking, HitsComeNearestFirstAndHiddenOnesNever) {
  using Names = std::vector<std::string>;
  const struct {
    const char* what;
    TALVENVec3 at;
    Names hits;
  } rows[] = {
      {"two balls on one ray", {0, 0, 0}, {"near", "far"}},
      {"through the halo into its ball", {2, 0, 0}, {"halo", "ball"}},
      {"the halo beside its ball", {2.3, 0, 0}, {"halo"}},
      {"a hidden subtree", {-2, 0, 0}, {}},
      {"a ball faded out", {0, -2, 0}, {}},
      {"the ring's pipe", {0, 2.3, 0}, {"ring"}},
      {"the ring's hole", {0, 2, 0}, {}},
      {"empty space", {0, -3, 0}, {}},
  };
  for (const auto& r : rows) EXPECT_EQ(namesAt(r.at), r.hits) << r.what;
}

TEST_F(Picking, HitCarriesTheScenePointAndDistance) {
  const scene3d::ViewProjection view(*camera, {0, 0, 800, 600}, 0);
  const TALVENVec3 w = view.project({0, 0, 0});
  const auto hits = scene3d::hitTest(*root, view, w.x, w.y);
  ASSERT_EQ(hits.size(), 2u);
  // The near ball's front is at z = 0.18; the ray starts on the near plane, 0.05 in front of the camera.
  EXPECT_NEAR(hits[0].scenePoint.z, 0.18, 1e-9);
  EXPECT_NEAR(hits[0].distance, 10 - 0.05 - 0.18, 1e-9);
}

}  // namespace

}  // namespace hit_test
