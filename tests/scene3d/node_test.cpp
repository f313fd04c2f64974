// The node tree, opacity down the tree, shapes changed in place, text bounds
// and the import of a plain scene-node tree (the room builder's).
#include "mixer/world_nodes.h"
#include "scene3d/import.h"
#include "scene3d/pose.h"
#include "scene3d/shape_mesh.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QImage>

namespace node_test {
namespace {

using scene3d::Node;

// Builds small node trees by hand and checks them through the calls a scene uses: adding, moving
// and finding nodes, and walking the visible ones with their multiplied opacity. Further tests
// look at geometry, where formOf splits a shape into a mesh and a scale and boundsOf measures
// spheres and text. The last test runs the room builder, imports its plain tree and hands both to
// expectSameTree, which walks them side by side. The tests share no nodes, so they can run in any
// order.
TEST(SceneNodes, ChildrenKeepOrderMoveAndAreFoundDepthFirst) {
  // Two nodes bear the name "t" on purpose: which of them find returns shows the order of the
  // search.
  auto root = Node::make("root"), a = Node::make("a"), b = Node::make("b"), deep = Node::make("t"),
       late = Node::make("t");
  root->addChild(a);
  root->addChild(b);
  root->addChild(late);
  a->addChild(deep);
  EXPECT_EQ(root->find("t"), deep);  // depth first: inside a before the later sibling
  // The search starts with the node it is called on, not with its children.
  EXPECT_EQ(root->find("root"), root);
  EXPECT_EQ(root->find("none"), nullptr);

  b->addChild(deep);  // leaves a
  EXPECT_TRUE(a->children().empty());
  EXPECT_EQ(deep->parent(), b.get());
  // a is a child of root already, so adding it again moves it instead of listing it twice: the
  // order goes from a, b, late to b, late, a.
  root->addChild(a);  // to the end
  ASSERT_EQ(root->children().size(), 3u);
  EXPECT_EQ(root->children()[0], b);
  EXPECT_EQ(root->children()[2], a);
  // deep sits under b by now and leaves the tree with it, so the name "t" falls to late.
  b->removeFromParent();
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(root->find("t"), late);
}

TEST(SceneNodes, OpacityMultipliesDownAndHiddenSubtreesAreSkipped) {
  auto root = Node::make("root"), half = Node::make("half"), child = Node::make("child"),
       hidden = Node::make("hidden"), under = Node::make("under");
  half->setOpacity(0.5);
  child->setOpacity(0.4);
  hidden->setHidden(true);
  root->addChild(half);
  half->addChild(child);
  child->addChild(hidden);
  hidden->addChild(under);
  std::vector<std::pair<std::string, double>> seen;
  scene3d::forEachShown(*root, {}, [&](const Node& n, const scene3d::Mat4&, double opacity) {
    seen.emplace_back(n.name(), opacity);
  });
  // 0.5 × 0.4 gives 0.2 for child. Halving a double is exact, so comparing with == holds here.
  // Neither hidden nor under appears, although under itself is not marked hidden.
  const std::vector<std::pair<std::string, double>> expected{{"root", 1}, {"half", 0.5}, {"child", 0.2}};
  EXPECT_EQ(seen, expected);
}

// A sphere whose radius changes keeps its unit mesh (and so its instanced draw);
// only the scale follows the radius.
TEST(SceneNodes, ShapeChangedInPlaceKeepsItsMesh) {
  auto node = Node::make("ball");
  node->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENSphereShape{0.18}, {}}));
  const scene3d::ShapeForm before = scene3d::formOf(node->geometry()->shape);
  // The radius is changed inside the geometry the node already holds, without a new setGeometry.
  std::get<TALVENSphereShape>(node->geometry()->shape).radius = 0.36;
  const scene3d::ShapeForm after = scene3d::formOf(node->geometry()->shape);
  EXPECT_EQ(before.mesh, after.mesh);
  EXPECT_DOUBLE_EQ(after.scale.x, 0.36);
  const scene3d::Bounds bounds = scene3d::boundsOf(node->geometry()->shape);
  EXPECT_NEAR(bounds.max.y, 0.36, 1e-6);
  EXPECT_NEAR(bounds.min.x, -0.36, 1e-6);
}

TEST(SceneNodes, TextBoundsFollowTheFont) {
  const auto width = [](TALVENTextShape t) {
    const scene3d::Bounds b = scene3d::boundsOf(t);
    return b.max.x - b.min.x;
  };
  TALVENTextShape text{.text = "12", .fontSize = 1.4};
  const double narrow = width(text);
  text.text = "12345";
  // Five digits against two: with equal advances the ratio would be 2.5, so asking for more than 2
  // leaves room for side bearings.
  EXPECT_GT(width(text), 2 * narrow);
  text.fontSize = 2.8;
  EXPECT_NEAR(width(text), 2 * width({.text = "12345", .fontSize = 1.4}), 1e-3);
  // Monospaced: every glyph advances alike.
  TALVENTextShape mono{.text = "iii", .fontSize = 3, .monospaced = true};
  const double thin = width(mono);
  mono.text = "WWW";
  EXPECT_NEAR(width(mono), thin, 1e-6);
  const scene3d::Bounds b = scene3d::boundsOf(TALVENTextShape{.text = "Ag", .fontSize = 3, .extrusionDepth = 0.1});
  EXPECT_LT(b.min.y, 0);  // the descender below the baseline
  EXPECT_GT(b.max.y, 1.5);
  EXPECT_NEAR(b.max.z - b.min.z, 0.1, 1e-6);
}

// Traces pile up through the recursion, so a failure names the path from the root down to the
// node.
void expectSameTree(const TALVENSceneNode& plain, const Node& live) {
  SCOPED_TRACE(plain.name);
  EXPECT_EQ(live.name(), plain.name);
  EXPECT_EQ(live.position(), plain.position);
  EXPECT_EQ(live.eulerAngles(), plain.eulerAngles);
  EXPECT_EQ(live.scale(), plain.scale);
  EXPECT_EQ(live.opacity(), plain.opacity);
  EXPECT_EQ(live.renderingOrder(), plain.renderingOrder);
  EXPECT_EQ(live.hidden(), plain.hidden);
  EXPECT_EQ(live.constraint().has_value(), plain.billboard);
  // Stops this call before a missing geometry is dereferenced below. An ASSERT returns from this
  // one call; the caller goes on with the next sibling.
  ASSERT_EQ(bool(live.geometry()), plain.geometry.has_value());
  if (plain.geometry) {
    EXPECT_EQ(*live.geometry(), *plain.geometry);
    if (plain.pivotAtBoundsCentre) {
      const scene3d::Bounds b = scene3d::boundsOf(plain.geometry->shape);
      EXPECT_EQ(live.pivot(), (b.min + b.max) * 0.5);
      // Keeps the check above from passing on two zero vectors. It also means that a node with
      // this flag must have a shape whose bounds are off centre.
      EXPECT_NE(live.pivot(), TALVENVec3{});
    } else {
      EXPECT_EQ(live.pivot(), TALVENVec3{});
    }
  }
  // The loop indexes both lists with one counter, so unequal lengths must end the call first.
  ASSERT_EQ(live.children().size(), plain.children.size());
  for (size_t i = 0; i < plain.children.size(); ++i) expectSameTree(plain.children[i], *live.children()[i]);
}

TEST(SceneNodes, ImportedWorldTreeKeepsNamesGeometryAndTransforms) {
  const std::string image = testenv::scratchFolder("scene3d") + "/floor.png";
  QImage pixels(4, 4, QImage::Format_RGB32);
  pixels.fill(Qt::darkGreen);
  ASSERT_TRUE(pixels.save(QString::fromStdString(image)));
  const TALVENSceneNode world = buildWorldNodes("box", "m", image, true, 0, 10, 8, 4, 2, 30, 0.7);
  // Without these parts the comparison could pass on a nearly empty tree.
  ASSERT_TRUE(world.find("worldFloor") && world.find("worldFront") && world.find("worldLabel"));
  // The imported tree is a temporary that lives until the end of this statement, long enough for
  // the reference passed in.
  expectSameTree(world, *scene3d::importSceneNode(world));
}

}  // namespace

}  // namespace node_test
