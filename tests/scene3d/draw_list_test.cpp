// The frame's draw order: culling, opaque before transparent, back to front,
// rendering order first, and like items drawn together.
#include "scene3d/draw_list.h"

#include <gtest/gtest.h>

namespace draw_list_test {
namespace {

using scene3d::Node;

// The alpha goes into the diffuse colour, and anything below 1 makes the ball transparent. Balls
// differ in position only along z, so z alone settles which is nearer.
std::shared_ptr<Node> ball(const std::string& name, double z, double radius = 0.2, double alpha = 1) {
  auto n = Node::make(name);
  TALVENSceneMaterial m;
  m.diffuse = TALVENColor{1, 0, 0, alpha};
  n->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENSphereShape{radius}, {m}}));
  n->setPosition({0, 0, z});
  return n;
}

class DrawOrder : public ::testing::Test {
 protected:
  // The camera sits at z = 10 and the balls lie at z = 2 or less, so a larger z means nearer to
  // the camera.
  DrawOrder() {
    camera->setPosition({0, 0, 10});
    root->addChild(camera);
  }
  std::vector<std::string> order() {
    std::vector<std::string> names;
    for (const auto& item : scene3d::drawList(*root, view())) names.push_back(item.node->name());
    return names;
  }
  // Built anew on each call, from the camera as it stands at that moment.
  scene3d::ViewProjection view() const { return {*camera, {0, 0, 100, 100}, 0}; }
  std::shared_ptr<Node> root = Node::make();
  std::shared_ptr<Node> camera = Node::make("camera");
};

TEST_F(DrawOrder, CullsOpacityZeroAndSortsTransparentBackToFront) {
  root->addChild(ball("glassNear", 2, 0.2, 0.5));
  root->addChild(ball("solid", 0));
  root->addChild(ball("glassFar", -2, 0.2, 0.5));
  auto faded = ball("faded", 0);
  faded->setOpacity(0);
  faded->addChild(ball("underFaded", 1));  // opacity 0 × 1
  root->addChild(faded);
  auto dimmed = ball("dimmed", 1);  // opaque material, node at half opacity: transparent
  dimmed->setOpacity(0.5);
  root->addChild(dimmed);
  auto first = ball("drawnFirst", -5, 0.2, 0.5);
  first->setRenderingOrder(-10);
  root->addChild(first);
  // The rendering order of -10 puts drawnFirst ahead even of the opaque ball. After solid come the
  // transparent ones from far to near, at z = -2, 1 and 2; faded and its child are gone.
  EXPECT_EQ(order(), (std::vector<std::string>{"drawnFirst", "solid", "glassFar", "dimmed", "glassNear"}));
}

TEST_F(DrawOrder, BallsOfAnySizeShareOneDraw) {
  // Radii run from 0.1 to 0.59 and depths from 0 to -24.5, so neither size nor distance may split
  // the batch.
  for (int i = 0; i < 50; ++i) root->addChild(ball("b" + std::to_string(i), -i * 0.5, 0.1 + i * 0.01));
  auto halo = ball("halo", 0, 0.3, 0.16);  // transparent: drawn apart
  root->addChild(halo);
  const auto items = scene3d::drawList(*root, view());
  // Fifty balls and the halo; the camera node has no geometry and adds no item.
  ASSERT_EQ(items.size(), 51u);
  // Starts at 1 for the first item and grows at each neighbour that cannot join the one before it.
  // The only break is between the opaque balls and the halo, which gives 2.
  int draws = 1;
  for (size_t i = 1; i < items.size(); ++i) draws += scene3d::drawTogether(items[i - 1], items[i]) ? 0 : 1;
  EXPECT_EQ(draws, 2);
}

}  // namespace

}  // namespace draw_list_test
