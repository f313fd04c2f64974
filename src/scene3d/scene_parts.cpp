/*
 * Builds nodes that each get a geometry of their own, lays rods between two points and fades a
 * room's whole tree.
 */
#include "scene3d/scene_parts.h"

#include "scene3d/vec_math.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace scene3d {

std::shared_ptr<Node> shapeNode(TALVENShape shape, std::vector<TALVENSceneMaterial> materials, std::string name) {
  auto node = Node::make(std::move(name));
  node->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{std::move(shape), std::move(materials)}));
  return node;
}

TALVENSceneMaterial glowMaterial(TALVENColor colour, TALVENLighting lighting) {
  TALVENSceneMaterial m;
  m.diffuse = colour;
  m.emission = colour;
  m.lighting = lighting;
  return m;
}

std::shared_ptr<Node> rodNode(TALVENVec3 from, TALVENVec3 to, double radius, TALVENSceneMaterial material) {
  auto node = shapeNode(TALVENCylinderShape{.radius = radius, .height = length(to - from)}, {std::move(material)});
  placeRod(*node, from, to);
  return node;
}

void placeRod(Node& node, TALVENVec3 from, TALVENVec3 to) {
  // Placed first, because lookAt aims from where the node stands. The length is left alone: a rod
  // moved to ends at another distance keeps its old height.
  node.setPosition(lerp(from, to, 0.5));
  node.lookAt(to, {0, 1, 0}, {0, 1, 0});
}

namespace {
void fadeBelow(Node& node, double opacity) {
  for (const auto& child : node.children()) {
    // The exception covers the named node itself; its children still take the opacity.
    if (child->name() != "worldFloor") child->setOpacity(opacity);
    fadeBelow(*child, opacity);
  }
}
}  // namespace

void applyWorldOpacity(Node& world, double opacity) {
  // std::clamp would pass a NaN through, and the test below would then leave the room shown.
  const double o = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
  world.setHidden(o <= 0.001);
  fadeBelow(world, o);
}

// Returns a reference into the geometry, so a change shows on every node that shares it.
TALVENSceneMaterial& firstMaterial(Node& node) {
  assert(node.geometry() && !node.geometry()->materials.empty());
  return node.geometry()->materials.front();
}

}  // namespace scene3d
