/*
 * Turns project data into the values the profile sheet displays and into the inputs of the
 * loudness scan. The functions keep no state between calls: results depend on the arguments and,
 * for scan inputs, on the files on disk. A catalogue edit comes back as a changed copy, so the
 * caller has to store it. scanInputs filters the tracks and leaves it to makeScanTrack to decide
 * whether a track's file counts.
 */
#include "profile/profile_rules.h"

#include "mixer/room.h"

#include <QDir>
#include <nlohmann/json.hpp>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

std::vector<std::string> catalogueKeys(const EditMeta& meta) {
  std::vector<std::string> keys(std::begin(metaSuggested), std::end(metaSuggested));
  // Keeps a suggested key that also has a value in the project from being listed twice.
  const auto suggested = [](const std::string& key) {
    return std::find(std::begin(metaSuggested), std::end(metaSuggested), key) != std::end(metaSuggested);
  };
  // The map is sorted already, so the extra keys arrive in order.
  for (const auto& entry : meta)
    if (!suggested(entry.first)) keys.push_back(entry.first);
  return keys;
}

EditMeta withCatalogueValue(EditMeta meta, const std::string& key, const std::string& value) {
  // An emptied suggested key stays listed, because catalogueKeys offers it regardless; an emptied
  // extra key disappears from the list.
  if (value.empty())
    meta.erase(key);
  else
    meta[key] = value;
  return meta;
}

const char* focusCharacterKey(float focus) {
  // 1.5 is still wide, 2.0 is mid and 3.0 is pin. A NaN fails both comparisons and ends as pin.
  if (focus <= 1.5f) return "focus_wide";
  if (focus < 3.0f) return "focus_mid";
  return "focus_pin";
}

std::optional<size_t> frameRateIndex(double fps) {
  // The comparison is exact: 25 gives index 2, while 29.97 gives none rather than the nearest
  // choice.
  for (size_t i = 0; i < std::size(frameRateChoices); ++i)
    if (frameRateChoices[i] == fps) return i;
  return std::nullopt;
}

std::vector<MetricRow> roomMetricRows(const EditProject& edit, const std::string& lengthUnit) {
  if (edit.worldShape().empty()) return {};
  const nlohmann::ordered_json metrics =
      roomMetrics(edit.worldShape(), edit.worldMaterial(), edit.worldRadiusM(), edit.worldSizeW(), edit.worldSizeD(),
                  edit.worldSizeH(), edit.listenerX(), edit.listenerY(), edit.listenerZ(), edit.scaleM());
  // A missing or non-numeric metric reads as 0, so its row still appears, for example as "0.0 m³".
  const auto number = [&](const char* key) {
    const auto it = metrics.find(key);
    return it != metrics.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  const auto text = [](const char* format, double value) { return QString::asprintf(format, value).toStdString(); };
  std::vector<MetricRow> rows = {
      {"metric_volume", text("%.1f m\u00B3", number("volume_m3"))},
      {"metric_surface", text("%.1f m\u00B2", number("surface_m2"))},
      {"metric_rt60", text("%.2f s", number("rt60_s"))},
      {"metric_diagonal", formatLength(lengthUnit, number("diagonal_m"))},
      {"metric_delay", text("%.0f ms", number("delay_max_s") * 1000)},
  };
  // A json object keeps its keys sorted, which is the order the walls are listed in.
  const auto walls = metrics.find("walls_m");
  if (walls != metrics.end() && walls->is_object()) {
    // The metrics are an ordered_json, which keeps insertion order; copying into a plain json does
    // the sorting. Walls inserted as south, east come out as wall_east, wall_south.
    nlohmann::json sorted = *walls;
    for (const auto& [name, metres] : sorted.items())
      rows.push_back({"wall_" + name, formatLength(lengthUnit, metres.is_number() ? metres.get<double>() : 0.0)});
  }
  return rows;
}

std::optional<TALVENScanTrack> makeScanTrack(const QString& projectDir, const EditTrack& track) {
  const QString tracksDir = QDir(projectDir).filePath(QStringLiteral("tracks"));
  const QFileInfo file(QDir(tracksDir).filePath(QString::fromStdString(track.filename)));
  // The name comes from the project's manifest: it must stay a regular file in
  // "tracks/" once links and ".." are resolved.
  const QString canonicalDir = QFileInfo(tracksDir).canonicalFilePath();
  const QString canonical = file.canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist. The file must lie directly in
  // "tracks/": "sub/a.wav" is refused too, as its folder is "tracks/sub".
  if (track.filename.empty() || canonicalDir.isEmpty() || canonical.isEmpty() || !QFileInfo(canonical).isFile() ||
      QFileInfo(canonical).absolutePath() != canonicalDir)
    return std::nullopt;
  TALVENScanTrack scan;
  scan.url = file.absoluteFilePath().toStdString();
  scan.offset = track.startOffset;
  scan.trimStart = track.trimStart;
  scan.trimEnd = track.trimEnd;
  scan.fadeIn = track.fadeIn;
  scan.fadeOut = track.fadeOut;
  scan.fadeInCurve = track.fadeInCurve;
  scan.fadeOutCurve = track.fadeOutCurve;
  scan.gain = track.volume;
  scan.spatialWeight = 1.0f;
  return scan;
}

std::vector<TALVENScanTrack> scanInputs(const QString& projectDir, const EditTracks& tracks) {
  std::vector<TALVENScanTrack> inputs;
  // Disabled and unresolvable tracks leave no gap, so an index into the result need not match the
  // track's index.
  for (const EditTrack& track : tracks)
    if (track.enabled)
      if (auto scan = makeScanTrack(projectDir, track)) inputs.push_back(std::move(*scan));
  return inputs;
}
