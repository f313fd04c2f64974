#include "mainwindow/world_key.h"

#include "core/number_text.h"
#include "project/edit_project.h"

#include <array>

std::string worldKey(const EditProject& edit, const QString& lengthUnit) {
  const std::array<std::string, 13> parts{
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
      talvenShortestText(edit.worldFloorRotation()),
      talvenShortestText(edit.worldFloorOpacity()),
      lengthUnit.toStdString(),
  };
  std::string key;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) key += '|';
    key += parts[i];
  }
  return key;
}
