#pragma once
// The bed a speaker-layout import makes of a decoded or multichannel file: one
// mono track file per speaker of the layout, named from the picked file and the
// speaker's label, and one bed row per speaker at its unit position. Plain
// values; any thread.
#include "import/split_target.h"
#include "project/adm_class.h"

#include <string>
#include <string_view>
#include <vector>

// The picked file's last path component without its last extension
// ("Concert.7.1.4.wav" gives "Concert.7.1.4").
std::string importBaseName(const std::string& path);

struct TALVENBedImportPlan {
  std::vector<TALVENSplitTarget> targets;  // speaker i's file from source channel i, in layout order
  std::vector<TLVADMClass> rows;           // one bed row per speaker, same order
};

// For every speaker of the layout: the file tracksFolder/<base>_<label>.wav cut
// from the source channel of the speaker's index, and its row (a fresh id, the
// label as name, the speaker's position with one key at time 0, kind "bed",
// category "Bed").
TALVENBedImportPlan planBedImport(std::string_view layoutKey, const std::string& tracksFolder,
                                  const std::string& baseName);
