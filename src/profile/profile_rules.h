#pragma once
// The rules behind the project profile sheet that need no widget: the
// catalogue's key list and its two columns, the panning focus's character,
// how a loudness result is shown, the frame-rate choices and the loudness
// scan's input of one track. Main thread only.
#include "core/scan_track.h"
#include "project/edit_project.h"

#include <QString>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

// Catalogue keys always offered, in their order.
inline constexpr const char* metaSuggested[] = {"album",     "year",      "genre",    "label", "composer",
                                                "publisher", "copyright", "language", "upc",   "iswc"};

// The suggested keys, then every other key of the project's catalogue sorted.
std::vector<std::string> catalogueKeys(const EditMeta& meta);
// How many of n keys the first of the two catalogue columns shows.
inline size_t catalogueFirstColumn(size_t n) { return (n + 1) / 2; }
// The catalogue after a field edit: a text is stored under the key, an empty one removes it.
EditMeta withCatalogueValue(EditMeta meta, const std::string& key, const std::string& value);

// "focus_wide" up to 1.5, "focus_mid" below 3, "focus_pin" from 3 on.
const char* focusCharacterKey(float focus);

// A loudness result is shown only above -70 LUFS (the initial -99 and an
// unmeasurable project are not), in green within 1 LU of -14 LUFS.
inline bool loudnessShown(float lufs) { return lufs > -70.0f; }
inline bool loudnessOnTarget(float lufs) { return std::abs(lufs + 14.0f) < 1.0f; }

// The frame rates offered, in order, and the one equal to fps (none for another rate).
inline constexpr double frameRateChoices[] = {23.976, 24, 25, 30};
std::optional<size_t> frameRateIndex(double fps);

// One line of the room metrics: a localisation key and the value shown.
struct MetricRow {
  std::string key;
  std::string value;
  friend bool operator==(const MetricRow&, const MetricRow&) = default;
};
// The room metrics of the project's world with lengths in the unit: volume,
// surface, RT60, diagonal and longest delay, then one "wall_" row per wall in
// ascending name order (none without walls). Empty without a world shape.
std::vector<MetricRow> roomMetricRows(const EditProject& edit, const std::string& lengthUnit);

// The scan's input of a track, its file "tracks/" + filename in the project
// folder; none when that name does not resolve to a regular file inside
// "tracks/" (a missing file, a folder, or a name leading out of it).
std::optional<TALVENScanTrack> makeScanTrack(const QString& projectDir, const EditTrack& track);
// The inputs of the enabled tracks, in track order.
std::vector<TALVENScanTrack> scanInputs(const QString& projectDir, const EditTracks& tracks);
