/*
 * Turns import rows into three JSON documents and writes each to its own file. writeAIWProject
 * makes the folder, then builds and writes the documents one after another, so one that fails does
 * not hold up the next. The builders only read the rows and share no state, and each takes the
 * rows in the order given. Every float passes through shortestWidened on its way into a document.
 * writeAIWJSON turns a document into text first and touches the disk only when that worked.
 */
#include "import/aiw_project.h"

#include "core/log.h"
#include "core/number_text.h"
#include "core/package_project_form.h"
#include "platform/atomic_file.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>

using json = nlohmann::json;

namespace {

// nlohmann::json makes an object of a braced list when each element is a pair that starts with a
// string; the documents below rely on the same rule.
json position(float x, float y, float z) {
  return {{"x", shortestWidened(x)}, {"y", shortestWidened(y)}, {"z", shortestWidened(z)}};
}

// The longest analysed row, in seconds; 0 when no row has been analysed.
double longestDuration(const std::vector<TLVADMClass>& rows) {
  float longest = 0;
  bool any = false;
  for (const TLVADMClass& row : rows) {
    if (!row.features) continue;
    // The first analysed row sets the value and later ones can only raise it: 3.5, a row without
    // features, then 7.25 gives 7.25.
    longest = any ? std::max(longest, row.features->durationSec) : row.features->durationSec;
    any = true;
  }
  return shortestWidened(longest);
}

json manifest(const std::vector<TLVADMClass>& rows, const std::string& title) {
  // total_tracks counts rows without analysis too, so it equals the number of tracks in
  // "spatial.json" and of objects in "aiw_meta.json".
  return {{"tlv_version", "1.0"},
          {"generator", "TALVEN Studio (AIW)"},
          {"package", {{"title", title}, {"duration", longestDuration(rows)}, {"fps", 25}}},
          {"audio",
           {{"codec", "wav"}, {"sample_rate", 48000}, {"channels_per_track", 1}, {"total_tracks", rows.size()}}}};
}

json spatial(const std::vector<TLVADMClass>& rows) {
  // An explicit array, so that no rows gives [] where a default json would give null.
  json tracks = json::array();
  json movements = json::array();
  for (const TLVADMClass& row : rows) {
    tracks.push_back({{"name", row.name},
                      {"type", "spatial_object"},
                      {"category", row.category},
                      {"initial_position", position(row.x, row.y, row.z)}});
    // A movement needs two keys. A row with fewer still has its track, so movements can be shorter
    // than tracks and the two are matched by name, not by index.
    if (row.trajectory.size() < 2) continue;
    json keyframes = json::array();
    for (const TALVENNeutralKey& key : row.trajectory)
      keyframes.push_back({{"time", key.time}, {"position", position(key.x, key.y, key.z)}});
    movements.push_back({{"name", row.name}, {"keyframes", std::move(keyframes)}});
  }
  return {{"version", "1.5"}, {"bpm", 120.0}, {"tracks", std::move(tracks)}, {"movements", std::move(movements)}};
}

json meta(const std::vector<TLVADMClass>& rows) {
  json objects = json::array();
  for (const TLVADMClass& row : rows) objects.push_back(aiwObjectEntry(row));
  return {{"version", "1.0"}, {"objects", std::move(objects)}};
}

// A sparse, rhythmic stem that is not among the loudest of its set.
bool motionCandidate(const TLVStemFeatures& f) {
  // Every comparison with NaN is false, so a value that is not a number gives false.
  return f.activity < 0.55f && f.onsetRate > 1.2f && f.activity > 0.02f && f.relLoud < 0.7f;
}

}  // namespace

json aiwObjectEntry(const TLVADMClass& row) {
  // has_motion follows the same limit as the movements in spatial(): one key gives keyframes 1 and
  // has_motion false.
  json entry = {{"name", row.name},
                {"kind", row.kind},
                {"category", row.category},
                {"has_motion", row.trajectory.size() > 1},
                {"keyframes", row.trajectory.size()},
                {"position", position(row.x, row.y, row.z)}};
  if (row.features) {
    const TLVStemFeatures& f = *row.features;
    // The bounds of motion_candidate are strict: activity 0.3, onset rate 2 and relLoud 0.5 give
    // true, the same with onset rate 1 false.
    entry["analysis"] = {{"activity", shortestWidened(f.activity)},
                         {"rms_db", shortestWidened(f.rmsDB)},
                         {"centroid_hz", shortestWidened(f.centroidHz)},
                         {"onset_rate", shortestWidened(f.onsetRate)},
                         {"width", shortestWidened(f.width)},
                         {"motion_candidate", motionCandidate(f)}};
  }
  return entry;
}

void writeAIWJSON(const json& document, const std::string& name, const std::string& folder) {
  const std::optional<std::string> text = talvenProjectJsonText(document);
  if (!text) {
    talvenLog(TALVENLogLevel::error, "📝 AIW JSON FAIL: " + name);
    // Leaves before the write, so a file of this name from an earlier import stays as it was.
    return;
  }
  // fromRawData does not copy: bytes points into text, which has to outlive the write.
  const QByteArray bytes = QByteArray::fromRawData(text->data(), static_cast<qsizetype>(text->size()));
  // A failed write leaves the old file whole; the import goes on without it.
  writeFileAtomically(QString::fromStdString(folder + "/" + name), bytes);
  talvenLog(TALVENLogLevel::info, "📝 AIW → " + name + " (" + std::to_string(text->size()) + " bytes)");
}

void writeAIWProject(const std::vector<TLVADMClass>& rows, const std::string& folder, const std::string& title) {
  std::error_code ignored;  // an existing folder is fine; one that cannot be made fails each write below
  std::filesystem::create_directories(folder, ignored);
  writeAIWJSON(manifest(rows, title), "manifest.json", folder);
  writeAIWJSON(spatial(rows), "spatial.json", folder);
  writeAIWJSON(meta(rows), "aiw_meta.json", folder);
}
