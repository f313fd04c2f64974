/*
 * Plans a bed import without touching any file: one pass over the layout's speakers fills targets
 * and rows in step, so index i means the same speaker in both.
 */
#include "import/bed_import.h"

#include "core/speaker_layout.h"
#include "project/ids.h"

#include <filesystem>

std::string importBaseName(const std::string& path) {
  return std::filesystem::path(path).filename().replace_extension().string();
}

TALVENBedImportPlan planBedImport(std::string_view layoutKey, const std::string& tracksFolder,
                                  const std::string& baseName) {
  TALVENBedImportPlan plan;
  int channel = 0;
  for (const TLVLayoutSpeaker& speaker : speakerLayout(layoutKey)) {
    TLVADMClass row;
    row.id = newImportRowID();
    row.name = std::string(speaker.label);
    row.url = tracksFolder + "/" + baseName + "_" + row.name + ".wav";
    row.x = speaker.x, row.y = speaker.y, row.z = speaker.z;
    row.trajectory = {{0, speaker.x, speaker.y, speaker.z, 0}};
    row.kind = "bed";
    row.category = "Bed";
    // Copies row.url before the next line moves the row away. Channels count up from 0, so the
    // third speaker is cut from channel 2.
    plan.targets.push_back({row.url, {channel++}});
    plan.rows.push_back(std::move(row));
  }
  return plan;
}
