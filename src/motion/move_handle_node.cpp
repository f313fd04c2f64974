/*
 * Builds the move handle as one parent node with ball, rings and stem, and refits the stem to the
 * height of the target. The two functions are tied only by the child name "moveHandleStem": if one
 * side renames it, the stem stops following without any error.
 */
#include "motion/move_handle_node.h"

#include "scene3d/scene_parts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace motion {

namespace {

TALVENSceneMaterial amber(double alpha, double emissionIntensity = 1) {
  TALVENSceneMaterial material = scene3d::glowMaterial({1.0, 0.8, 0.3, alpha}, TALVENLighting::constant);
  material.emissionIntensity = emissionIntensity;
  return material;
}

}  // namespace

std::shared_ptr<scene3d::Node> makeMoveHandleNode() {
  auto handle = scene3d::Node::make("moveHandle");
  // Eight segments and unlit materials: the handle is built once per pick and must stay cheap.
  handle->addChild(scene3d::shapeNode(TALVENSphereShape{0.16, 8}, {amber(1.0, 0.9)}, "moveHandleBall"));
  constexpr double kQuarter = std::numbers::pi / 2;
  for (const TALVENVec3 angles : {TALVENVec3{0, 0, kQuarter}, TALVENVec3{}, TALVENVec3{kQuarter, 0, 0}}) {
    auto ring = scene3d::shapeNode(TALVENTorusShape{0.26, 0.006}, {amber(0.35)});
    ring->setEulerAngles(angles);
    handle->addChild(ring);
  }
  handle->addChild(scene3d::shapeNode(TALVENCylinderShape{0.004, 1.0}, {amber(0.25)}, "moveHandleStem"));
  return handle;
}

void updateMoveHandleStem(scene3d::Node& handle, float y) {
  const auto stem = std::ranges::find_if(handle.children(), [](const auto& child) { return child->name() == "moveHandleStem"; });
  if (stem == handle.children().end() || !(*stem)->geometry()) return;
  auto* cylinder = std::get_if<TALVENCylinderShape>(&(*stem)->geometry()->shape);
  if (!cylinder) return;
  // The lower bound keeps the cylinder from getting a height of zero. A target at y = 1.5 gives a
  // stem 1.5 long centred at -0.75; y = -1.5 centres it at +0.75. A target on the floor gives
  // 0.001, which is hidden.
  const double height = std::max(std::abs(double(y)), 0.001);
  cylinder->height = height;
  (*stem)->setPosition({0, -0.5 * y, 0});
  (*stem)->setHidden(height < 0.02);
}

}  // namespace motion
