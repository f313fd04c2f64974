/*
 * Moves the camera node that a view looks through, by zooming about kTarget, resetting or applying
 * a preset, with distances that grow with the room.
 */
#include "scene3d/scn_view_holder.h"

#include "mixer/room.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/vec_math.h"

#include <algorithm>

namespace scene3d {

namespace {

constexpr TALVENVec3 kTarget{0, 0.4, 0};

double roomHalfSize() { return roomExtent.load(std::memory_order_relaxed); }

}  // namespace

void SCNViewHolder::zoom(double factor) {
  if (!view || !view->pointOfView()) return;
  Node& camera = *view->pointOfView();
  const TALVENVec3 v = camera.position() - kTarget;
  const double d = length(v);
  // This close to the target there is no usable direction to move along, and d is a divisor below.
  if (d <= 0.001) return;
  // A half size of 5 gives 22, one of 10 gives 30; the limit stays above the lower bound 2 that
  // clamp needs.
  const double far = 3 * roomHalfSize() >= 22 ? 3 * roomHalfSize() : 22;
  const double distance = std::clamp(d * factor, 2.0, far);
  camera.setPosition(kTarget + v * (distance / d));
}

std::optional<TALVENPosition> SCNViewHolder::pointOfView() const {
  if (!view || !view->pointOfView()) return std::nullopt;
  const TALVENVec3 p = view->pointOfView()->position();
  return TALVENPosition{float(p.x), float(p.y), float(p.z)};
}

void SCNViewHolder::resetCamera(RigSpaceScene& space) {
  // Scales by room but not below 1: a half size of 3 gives 1, one of 7.76 gives 2.2.
  const double k = std::max(roomHalfSize() * 2.2 / 7.76, 1.0);
  // Behind the listener, as the main scene's camera stands, so both show left on the left.
  space.cameraNode->setPosition({-3.6 * k, 2.8 * k, -6.2 * k});
  space.cameraNode->lookAt({0, 0, 0});
  if (view) view->setPointOfView(space.cameraNode);
}

void SCNViewHolder::showView(RigSpaceScene& space, std::string_view name) {
  space.applyCameraView(name);
  if (!view) return;
  view->setPointOfView(space.cameraNode);
  // Orbiting then turns about the same point that zoom measures from.
  view->cameraController().setTarget(kTarget);
}

}  // namespace scene3d
