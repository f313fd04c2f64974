// The project folder's two JSON files: writing both (after pruning orphaned
// audio), writing and reading one file, spatial.json built from the tracks and
// its tracks read back.
#include "core/json_lenient.h"
#include "core/log.h"
#include "core/package_file.h"
#include "core/package_project_form.h"
#include "core/slots.h"
#include "platform/atomic_file.h"
#include "platform/audio_file.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/pattern_motion.h"
#include "project/project_spatial.h"

#include <QFile>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

using nlohmann::json;

namespace {

constexpr char manifestFile[] = "manifest.json";
constexpr char spatialFile[] = "spatial.json";

void info(const std::string& message) { talvenLog(TALVENLogLevel::info, message); }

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
  // The changes taken back and put back around the write are not edits: the
  // dirty flag stays as it was, so a successful save still leaves it clean.
  const bool wasDirty = dirty_;
  onBeforeProjectWrite();
  struct PutBack {
    bool& dirty;
    bool was;
    ~PutBack() {
      onAfterProjectWrite();
      dirty = was;
    }
  } putBack{dirty_, wasDirty};
  info("📝 writeJSONs START → " + projectDir_.toStdString());
  pruneOrphans();
  info("📝 after pruneOrphans");
  const json manifest = buildManifest();
  const ProjectSpatialDocument spatial = buildSpatial(SpatialForm::project);
  info("📝 after build (" + std::to_string(spatial.members[spatialKeys::tracks].size()) + " tracks, " +
       std::to_string(spatial.movements.size()) + " movements)");
  if (!writeJSONFile(manifest, QString::fromLatin1(manifestFile), error)) return false;
  std::string reason;
  const std::optional<std::string> text = spatialDocumentText(spatial, &reason);
  if (!text) {
    if (error) *error = QString::fromStdString(reason);
    return false;
  }
  if (!writeProjectFile(*text, QString::fromLatin1(spatialFile), error)) return false;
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
  std::string reason;
  const std::optional<std::string> text = talvenProjectJsonText(document, 0, &reason);
  if (!text) {
    if (error) *error = QString::fromStdString(reason);
    return false;
  }
  return writeProjectFile(*text, name, error);
}

bool EditProject::writeProjectFile(const std::string& bytes, const QString& name, QString* error) {
  const QString path = projectDir_ + QLatin1Char('/') + name;
  // The bytes are handed over without a copy; the writer only reads them.
  const QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (!writeFileAtomically(path, view, error)) return false;
  info("📝 → " + path.toStdString() + " (" + std::to_string(bytes.size()) + " bytes)");
  return true;
}

std::optional<json> EditProject::readJSONFile(const QString& name) const { return readJSONFileIn(projectDir_, name); }

std::optional<json> EditProject::readJSONFileIn(const QString& folder, const QString& name) {
  QFile file(folder + QLatin1Char('/') + name);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return parseLenientObject(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::optional<std::string> EditProject::spatialText(SpatialForm form, std::string* error) const {
  return spatialDocumentText(buildSpatial(form), error);
}

ProjectSpatialDocument EditProject::buildSpatial(SpatialForm form) const {
  const bool delivery = form == SpatialForm::delivery;
  const TALVENLivePaths::Map& paths = context_.livePaths->map();
  const bool motionOn = context_.player.motionEnabled && *context_.player.motionEnabled;
  ProjectSpatialDocument document;
  json tracks = json::array();
  for (const EditTrack& t : tracks_) {
    const auto path = delivery ? paths.end() : paths.find(t.id);
    const json pathDictionary = path == paths.end()
                                    ? json()
                                    : TALVENPath::toDictionary(path->second.name, path->second.loop, path->second.nodes);
    tracks.push_back(spatialTrackObject(t, delivery, path == paths.end() ? nullptr : &pathDictionary));
    // A player of the package runs no patterns: the motion the studio plays
    // goes into the package as keyframes.
    std::vector<EditKeyframe> keyframes = delivery && movesByPattern(t) && motionOn ? patternKeyframes(t, stageBPM_)
                                                                                    : spatialKeyframes(t, delivery);
    if (!keyframes.empty()) document.movements.push_back({t.id, t.interpolation, std::move(keyframes)});
  }
  document.members = {{spatialKeys::version, spatialProjectVersion},
                      {spatialKeys::bpm, stageBPM_},
                      {spatialKeys::tracks, std::move(tracks)},
                      {spatialKeys::controls, TlvControl::encodeList(controls_)},
                      {spatialKeys::environment, writeProjectEnvironment({reverbPreset_, reverbMix_, foldLawDB_})}};
  return document;
}

std::optional<EditTracks> EditProject::readSpatialTracks(const json& spatial) {
  checkThread();
  const json* list = lenientArray(spatial, spatialKeys::tracks);
  if (list == nullptr) return std::nullopt;
  EditTracks tracks;
  const std::map<std::string, const json*> movements = spatialMovements(spatial);
  const std::string tracksFolder = (projectDir_ + QStringLiteral("/tracks")).toStdString();
  EditPlayerState& player = context_.player;
  // The restored project's paths replace the store whole: a path of the
  // project before must not move a track of this one, nor be saved with it.
  TALVENLivePaths::Map paths;
  const auto takePath = [&paths](const std::string& trackId, const json& dictionary) {
    std::optional<TALVENPath> path = TALVENPath::fromDictionary(dictionary);
    if (path) paths.insert_or_assign(trackId, std::move(*path));
    return path.has_value();
  };
  for (const json& object : *list) {
    if (!object.is_object() || object.empty()) continue;
    std::optional<EditTrack> track = readSpatialTrack(object, movements, takePath);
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
  context_.livePaths->setMap(std::move(paths));
  return tracks;
}
