#pragma once
// Where nodes are drawn at a moment: world matrices with the constraints
// applied, and opacity multiplied down the tree. Plain functions, main thread.
#include "scene3d/node.h"
#include "scene3d/vec_math.h"

#include <functional>

namespace scene3d {

// The node's transform in its parent's space at `now`, constraints aside:
// translate(position)·rotate(euler)·scale·translate(−pivot).
Mat4 localMatrix(const Node& node, double now);

// What constraints need to know: the moment and the camera's world rotation.
struct PoseContext {
  double now = 0;
  Mat4 cameraRotation;
};

// The node's world matrix under `parentWorld`. A constraint replaces the
// rotation (parent's included) and keeps the parent's scale. A look-at
// target's position is read along its chain of plain transforms.
Mat4 worldMatrix(const Node& node, const Mat4& parentWorld, const PoseContext& context);
// The same, walking up from the node to the top of its tree.
Mat4 worldMatrixOf(const Node& node, const PoseContext& context);

// Visits `top` and its descendants in tree order, skipping hidden subtrees
// and those whose opacity (own × every ancestor's) is 0, with each node's
// world matrix and opacity.
void forEachShown(const Node& top, const PoseContext& context,
                  const std::function<void(const Node&, const Mat4& world, double opacity)>& visit);

}  // namespace scene3d
