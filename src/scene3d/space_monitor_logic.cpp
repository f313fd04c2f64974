#include "scene3d/space_monitor_logic.h"

#include "core/number_text.h"
#include "project/edit_project.h"

#include <array>
#include <cmath>

std::string spaceWorldKey(const EditProject& edit, const QString& lengthUnit) {
  const std::array<std::string, 11> parts{
      edit.worldShape(),
      talvenShortestText(edit.scaleM()),
      talvenShortestText(edit.worldRadiusM()),
      talvenShortestText(edit.worldSizeW()),
      talvenShortestText(edit.worldSizeD()),
      talvenShortestText(edit.worldSizeH()),
      talvenShortestText(edit.listenerX()),
      talvenShortestText(edit.listenerY()),
      talvenShortestText(edit.listenerZ()),
      edit.worldFloorFile(),
      lengthUnit.toStdString(),
  };
  std::string key;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) key += '|';
    key += parts[i];
  }
  return key;
}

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
