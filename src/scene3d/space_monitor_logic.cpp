#include "scene3d/space_monitor_logic.h"

#include <cmath>

float cameraYawOf(const std::optional<TALVENPosition>& pointOfView) {
  if (!pointOfView) return 0.0f;
  return std::atan2(pointOfView->x, pointOfView->z);
}

float wrapEarYaw(float yaw) {
  constexpr float kHalfTurn = 3.1415925f, kTurn = 6.283185f;
  if (!std::isfinite(yaw)) return 0.0f;
  // Whole turns first for a far value, where a float step exceeds a turn.
  if (std::fabs(yaw) > 64 * kTurn) yaw = std::fmod(yaw, kTurn);
  while (yaw > kHalfTurn) yaw -= kTurn;
  while (yaw < -kHalfTurn) yaw += kTurn;
  return yaw;
}
