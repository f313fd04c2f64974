#pragma once
// The role presets the program offers: the thirteen built-in genre presets and
// the user's own, read from JSON files in the presets folder, which the
// program never writes into.
#include "project/dist_preset.h"

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

// The thirteen genre presets in list order, built once on first use (safe from
// any thread).
const std::vector<TALVENDistPreset>& builtInDistPresets();
// <studio folder>/presets, created with its parents first; a failure to create
// it is ignored (the folder then lists as empty).
QString distPresetsFolder();
// The built-ins, then the user presets in the order the folder lists them: read
// anew on every call; only files named "*.json" (letter case counts); files
// that cannot be read or decoded are skipped without a word, and so is a user
// preset that reuses a built-in id. Main thread.
std::vector<TALVENDistPreset> allDistPresets();

// One preset from the bytes of a user file: "id", "name", "kind" and "roles"
// are required; inside a placement every key may be missing (zone "center",
// motion "static", speed 0.05, gainDB 0, no routes), and a speed or level
// beyond the float range counts as missing; every route needs "src", "dst" and
// "amt". A wrong type anywhere, or text that is not JSON, gives none.
std::optional<TALVENDistPreset> decodeDistPreset(std::string_view bytes);
