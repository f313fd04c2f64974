#pragma once
// Live nodes from a plain scene-node tree (what the room builder returns):
// names, transforms, geometry, opacity, drawing order, hidden and billboard
// flags, with a pivot at the bounds' centre where the tree asks for one.
// Main thread.
#include "scene3d/node.h"

namespace scene3d {

std::shared_ptr<Node> importSceneNode(const TALVENSceneNode& tree);

}  // namespace scene3d
