#include "scene3d/scene.h"

namespace scene3d {

namespace {

void advance(Node& node, double now) {
  if (node.hasActions()) node.advanceActions(now);
  // An action never changes the tree, so the child list stays put.
  for (const auto& child : node.children()) advance(*child, now);
}

void addLights(const Node& node, TALVENVec3& sum) {
  if (node.hidden()) return;
  if (const auto& light = node.light()) {
    const double k = light->intensity / 1000;
    sum.x += light->color.r * k, sum.y += light->color.g * k, sum.z += light->color.b * k;
  }
  for (const auto& child : node.children()) addLights(*child, sum);
}

}  // namespace

void Scene::advanceActions(double now) { advance(*root_, now); }

TALVENVec3 Scene::ambientLight() const {
  TALVENVec3 sum;
  addLights(*root_, sum);
  return sum;
}

}  // namespace scene3d
