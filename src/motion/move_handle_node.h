#pragma once
// The amber handle that marks a position being picked in the space monitor:
// an unlit ball named "moveHandleBall", three faint rings round the x, y and
// z axes, and a thin stem down (or up) to the floor plane. Main thread.
#include "scene3d/node.h"

#include <memory>

namespace motion {

// A new handle "moveHandle" (no geometry of its own) at the origin.
std::shared_ptr<scene3d::Node> makeMoveHandleNode();

// Fits the handle's stem to a target at height y: it runs from the ball's
// centre to y = 0 and hides when shorter than 0.02. A handle whose direct
// child "moveHandleStem" is missing or not a cylinder is left alone.
void updateMoveHandleStem(scene3d::Node& handle, float y);

}  // namespace motion
