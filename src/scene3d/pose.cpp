/*
 * Turns a node's position, rotation, scale and pivot at a given moment into matrices, and walks a
 * tree with them. The world matrix of a node is built from its parent's, so both the upward chain
 * and the downward visit work from the top of the tree towards the leaves. Constraints take effect
 * in worldMatrix, which needs the camera rotation from the context for the nodes that face the
 * camera. The visit carries matrix and opacity down together and cuts a branch as soon as it is
 * hidden or fully faded.
 */
#include "scene3d/pose.h"

#include <vector>

namespace scene3d {

namespace {
double unit(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN counts as 0
}  // namespace

Mat4 localMatrix(const Node& node, double now) {
  // Read from right to left: the pivot goes to the origin, scale and rotation act about it, and it
  // lands on the position. With pivot x 1, scale 2, no rotation and position x 5, local x 1 maps
  // to 5 and local x 2 to 7.
  return translation(node.presentedPosition(now)) * eulerRotation(node.eulerAngles()) *
         scaling(node.presentedScale(now)) * translation(-node.pivot());
}

namespace {

// World position of a node through its plain transforms (no constraints), so
// two look-at nodes aiming at each other cannot recurse.
TALVENVec3 plainWorldPosition(const Node& node, double now) {
  Mat4 world = localMatrix(node, now);
  for (const Node* up = node.parent(); up; up = up->parent()) world = localMatrix(*up, now) * world;
  return transformPoint(world, node.pivot());
}

}  // namespace

Mat4 worldMatrix(const Node& node, const Mat4& parentWorld, const PoseContext& context) {
  if (!node.constraint()) return parentWorld * localMatrix(node, context.now);
  const TALVENVec3 origin = transformPoint(parentWorld, node.presentedPosition(context.now));
  Mat4 rotation;
  if (const auto* look = std::get_if<LookAtConstraint>(&*node.constraint())) {
    const auto target = look->target.lock();
    const TALVENVec3 aim = target ? plainWorldPosition(*target, context.now) : look->targetPoint;
    // An aim at the node's own origin has no direction, so the rotation then keeps its default.
    if (length(aim - origin) > 0) rotation = lookRotation(aim - origin, look->worldUp, look->localFront);
  } else {
    rotation = context.cameraRotation;
  }
  // The new rotation replaces the parent's, so the parent's scale is taken out of its matrix and
  // multiplied in again per axis.
  const TALVENVec3 inherited = scaleOf(parentWorld), own = node.presentedScale(context.now);
  return translation(origin) * rotation *
         scaling({inherited.x * own.x, inherited.y * own.y, inherited.z * own.z}) * translation(-node.pivot());
}

Mat4 worldMatrixOf(const Node& node, const PoseContext& context) {
  std::vector<const Node*> chain;
  for (const Node* n = &node; n; n = n->parent()) chain.push_back(n);
  Mat4 world;
  // Goes from the topmost ancestor down, because each step needs the finished world matrix of the
  // parent, constraints included.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) world = worldMatrix(**it, world, context);
  return world;
}

namespace {

void visitShown(const Node& node, const Mat4& parentWorld, double parentOpacity, const PoseContext& context,
                const std::function<void(const Node&, const Mat4&, double)>& visit) {
  if (node.hidden()) return;
  const double opacity = parentOpacity * unit(node.presentedOpacity(context.now));
  // Faded out with everything below it (faded trails can be many): nothing to draw or hit.
  if (opacity <= 0) return;
  const Mat4 world = worldMatrix(node, parentWorld, context);
  visit(node, world, opacity);
  for (const auto& child : node.children()) visitShown(*child, world, opacity, context, visit);
}

}  // namespace

void forEachShown(const Node& top, const PoseContext& context,
                  const std::function<void(const Node&, const Mat4&, double)>& visit) {
  Mat4 parentWorld;
  double parentOpacity = 1;
  if (top.parent()) {
    parentWorld = worldMatrixOf(*top.parent(), context);
    // The visit starts below these ancestors, so their opacities are multiplied in first: two
    // parents at 0.5 start it at 0.25.
    for (const Node* up = top.parent(); up; up = up->parent())
      parentOpacity *= unit(up->presentedOpacity(context.now));
  }
  visitShown(top, parentWorld, parentOpacity, context, visit);
}

}  // namespace scene3d
