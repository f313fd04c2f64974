// The project folder's two JSON files: writing both (after pruning orphaned
// audio), writing and reading one file, spatial.json built from the tracks and
// its tracks read back.
#include "core/json_lenient.h"
#include "core/log.h"
#include "core/package_file.h"
#include "core/package_project_form.h"
#include "platform/atomic_file.h"
#include "platform/audio_file.h"
#include "project/edit_project.h"
#include "project/project_spatial.h"

#include <QFile>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <set>

using nlohmann::json;

namespace {

constexpr char manifestFile[] = "manifest.json";
constexpr char spatialFile[] = "spatial.json";

namespace key {
constexpr char version[] = "version";
constexpr char bpm[] = "bpm";
constexpr char tracks[] = "tracks";
constexpr char movements[] = "movements";
constexpr char controls[] = "controls";
constexpr char environment[] = "environment";
}  // namespace key

void info(const std::string& message) { talvenLog(TALVENLogLevel::info, message); }

// JSON holds no infinity or NaN; such a value makes the document unwritable
// rather than turn into a null that no reader takes for a number.
bool allFinite(const json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured())
    for (const json& element : value)
      if (!allFinite(element)) return false;
  return true;
}

// The length and channels of a track's audio file; a name that is not a regular
// file inside the tracks folder counts as a missing file (no length, one channel).
void probeAudio(const std::string& tracksFolder, EditTrack& t) {
  t.duration = 0;
  t.sourceChannels = 1;
  const std::optional<std::string> path = packageFilePath(tracksFolder, t.filename);
  if (!path) return;
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(*path);
  if (!reader || !(reader->sampleRate() > 0)) return;
  t.duration = static_cast<double>(reader->length()) / reader->sampleRate();
  t.sourceChannels = reader->channelCount();
}

}  // namespace

bool EditProject::writeJSONs(QString* error) {
  checkThread();
  if (isLoading_) {
    // The files are being restored: writing now would overwrite them.
    info("📝 writeJSONs übersprungen (Laden läuft)");
    return true;
  }
  info("📝 writeJSONs START → " + projectDir_.toStdString());
  pruneOrphans();
  info("📝 after pruneOrphans");
  const json manifest = buildManifest();
  const json spatial = buildSpatial();
  info("📝 after build (" + std::to_string(spatial[key::tracks].size()) + " tracks, " +
       std::to_string(spatial[key::movements].size()) + " movements)");
  if (!writeJSONFile(manifest, QString::fromLatin1(manifestFile), error)) return false;
  if (!writeJSONFile(spatial, QString::fromLatin1(spatialFile), error)) return false;
  info("📝 writeJSONs DONE (" + std::to_string(tracks_.size()) + " tracks)");
  return true;
}

void EditProject::pruneOrphans() {
  checkThread();
  // A folder of the user's choice may hold files of their own.
  if (!isSessionFolder()) return;
  namespace fs = std::filesystem;
  std::set<std::string> named;
  for (const EditTrack& t : tracks_) named.insert(t.filename);
  const fs::path folder = fs::path(projectDir_.toStdString()) / "tracks";
  std::error_code ec;
  // A tracks folder that is a link may lead anywhere: nothing is pruned through it.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return;
  std::vector<fs::path> orphans;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!named.contains(it->path().filename().string())) orphans.push_back(it->path());
  // remove_all takes a link away itself and never enters what it points to.
  for (const fs::path& orphan : orphans) fs::remove_all(orphan, ec);
}

bool EditProject::writeJSONFile(const json& document, const QString& name, QString* error) {
  const auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return false;
  };
  if (!allFinite(document)) return fail(QStringLiteral("a number is not finite"));
  std::string bytes;
  try {
    bytes = talvenProjectJsonBytes(document);
  } catch (const json::exception& e) {  // a text that is not UTF-8
    return fail(QString::fromUtf8(e.what()));
  }
  const QString path = projectDir_ + QLatin1Char('/') + name;
  QString reason;
  if (!writeFileAtomically(path, QByteArray::fromStdString(bytes), &reason)) return fail(reason);
  info("📝 → " + path.toStdString() + " (" + std::to_string(bytes.size()) + " bytes)");
  return true;
}

std::optional<json> EditProject::readJSONFile(const QString& name) const {
  QFile file(projectDir_ + QLatin1Char('/') + name);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return parseLenientObject(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

json EditProject::buildSpatial() const {
  const bool delivery = context_.player.deliveryExportActive->load(std::memory_order_relaxed);
  json tracks = json::array();
  json movements = json::array();
  for (const EditTrack& t : tracks_) {
    tracks.push_back(spatialTrackObject(t, delivery, nullptr));
    const std::vector<EditKeyframe> keyframes = spatialKeyframes(t, delivery);
    if (!keyframes.empty()) movements.push_back(spatialMovementObject(t.id, t.interpolation, keyframes));
  }
  return {{key::version, spatialProjectVersion},
          {key::bpm, stageBPM_},
          {key::tracks, std::move(tracks)},
          {key::movements, std::move(movements)},
          {key::controls, TlvControl::encodeList(controls_)},
          {key::environment, writeProjectEnvironment({reverbPreset_, reverbMix_, foldLawDB_})}};
}

EditTracks EditProject::readSpatialTracks(const json& spatial) {
  checkThread();
  EditTracks tracks;
  const json* list = lenientArray(spatial, key::tracks);
  if (list == nullptr) return tracks;
  const std::map<std::string, const json*> movements = spatialMovements(spatial);
  const std::string tracksFolder = (projectDir_ + QStringLiteral("/tracks")).toStdString();
  EditPlayerState& player = context_.player;
  for (const json& object : *list) {
    if (!object.is_object() || object.empty()) continue;
    std::optional<EditTrack> track = readSpatialTrack(object, movements, {});
    if (!track) continue;
    EditTrack& t = *track;
    probeAudio(tracksFolder, t);
    (*player.trackFocus)[t.id] = t.focus;
    if (t.color.empty())
      player.trackColors->erase(t.id);  // the automatic colour by number
    else
      (*player.trackColors)[t.id] = t.color;
    (*player.trackFades)[t.id] = {t.fadeIn, t.fadeOut, t.fadeInCurve, t.fadeOutCurve};
    (*player.trackClipStarts)[t.id] = t.startOffset;
    (*player.trackClipTrims)[t.id] = {t.trimStart, t.trimEnd};
    tracks.push_back(std::move(t));
  }
  return tracks;
}
