/*
 * Joins the world settings that a view depends on into one text, so that two states can be
 * compared as strings.
 */
#include "project/world_key.h"

#include "core/number_text.h"
#include "project/edit_project.h"

#include <string>
#include <vector>

std::string worldKey(const EditProject& edit, const QString& lengthUnit, WorldKeyParts which) {
  std::vector<std::string> parts{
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
  };
  // These go in before the unit, so the key has 13 parts with them and 11 without.
  if (which == WorldKeyParts::roomAndFloorLook) {
    parts.push_back(talvenShortestText(edit.worldFloorRotation()));
    parts.push_back(talvenShortestText(edit.worldFloorOpacity()));
  }
  parts.push_back(lengthUnit.toStdString());
  std::string key;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Without the separator, 1 followed by 23 would give the same text as 12 followed by 3.
    if (i > 0) key += '|';
    key += parts[i];
  }
  return key;
}
