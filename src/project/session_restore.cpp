// The project folder's two files read back into the live project in a fixed
// order, so that the setters' side effects happen once and consistently, and
// the peaks of the restored tracks recomputed in the background.
#include "core/audio_loaded.h"
#include "core/json_lenient.h"
#include "core/package_project_form.h"
#include "platform/dispatch.h"
#include "project/edit_project.h"
#include "project/peaks.h"
#include "project/project_documents.h"
#include "project/project_spatial.h"

#include <QPointer>

#include <cstdio>
#include <utility>

namespace {

// The standard output, not the program log: the restore's own lines. Any thread.
void printRestoreLine(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

bool listOfObjects(const nlohmann::json* list) {
  if (list == nullptr) return false;
  for (const nlohmann::json& item : *list)
    if (!item.is_object()) return false;
  return true;
}

// A track list that names tracks of which none can be read holds no project:
// restoring it would put an empty project in place of the one open.
bool tracksReadable(const nlohmann::json& spatial) {
  const nlohmann::json& list = *lenientArray(spatial, spatialKeys::tracks);
  if (list.empty()) return true;
  const std::map<std::string, const nlohmann::json*> movements = spatialMovements(spatial);
  const SpatialPathTaker ignorePath = [](const std::string&, const nlohmann::json&) { return false; };
  for (const nlohmann::json& object : list)
    if (!object.empty() && readSpatialTrack(object, movements, ignorePath)) return true;
  return false;
}

constexpr size_t peaksBatch = 12;
constexpr double restorePeaksPerSecond = 50;

}  // namespace

std::optional<EditProjectDocuments> EditProject::readProjectDocuments(const QString& folder) {
  std::optional<nlohmann::json> manifest = readJSONFileIn(folder, QStringLiteral("manifest.json"));
  std::optional<nlohmann::json> spatial = readJSONFileIn(folder, QStringLiteral("spatial.json"));
  const bool tracksListed =
      spatial && listOfObjects(lenientArray(*spatial, spatialKeys::tracks)) && tracksReadable(*spatial);
  if (!manifest) printRestoreLine("⚠️ restoreSession: manifest.json FEHLT");
  if (!spatial) printRestoreLine("⚠️ restoreSession: spatial.json FEHLT");
  if (!tracksListed) printRestoreLine("⚠️ restoreSession: keine tracks im spatial.json");
  if (!manifest || !tracksListed) return std::nullopt;
  return EditProjectDocuments{std::move(*manifest), std::move(*spatial)};
}

bool EditProject::restoreSession() {
  checkThread();
  std::optional<EditProjectDocuments> documents = readProjectDocuments(projectDir_);
  if (!documents) {
    *context_.player.projectWorkStarted = true;
    fail("open_failed");
    return false;
  }
  restoreDocuments(*documents);
  audioLoadedSinceLaunch = true;
  return true;
}

void EditProject::restoreDocuments(const EditProjectDocuments& documents) {
  checkThread();
  *context_.player.projectWorkStarted = true;
  const nlohmann::json& spatial = documents.spatial;
  const TALVENProjectManifest read = readManifest(documents.manifest, spatial);
  restoreMasterGain(read);
  restoreIdentity(read);
  restoreEnvironment(spatial);
  restoreFrameRate(read);
  restoreControls(spatial);
  restoreTempo(read);
  talvenCheckSpatialVersion(spatial);
  restoreDetails(read);
  setCoverStamp(coverStamp_ + 1);
  restoreSmpteStart(read);
  restoreScale(read);
  restoreFocus(read);
  restoreMeta(read);
  restoreMarkers(read);
  restoreWorld(read);
  std::optional<EditTracks> tracks = readSpatialTracks(spatial);
  setTracks(std::move(tracks).value_or(EditTracks{}));
  refreshPeaks();
  renumberObjects();
  rebuildBedMap();
  setSelectedID(std::nullopt);
  dirty_ = false;
  sessionInUse_ = true;
}

void EditProject::refreshPeaks() {
  checkThread();
  // A detached instance serves batch work, which shows no peaks.
  if (!context_.attached) return;
  std::vector<std::pair<std::string, std::string>> files;
  for (const EditTrack& t : tracks_)
    files.emplace_back(t.id, (projectDir_ + QStringLiteral("/tracks/")).toStdString() + t.filename);
  const uint64_t run = ++peaksRun_;
  QPointer<EditProject> self(this);
  using Batch = std::vector<std::pair<std::string, std::vector<float>>>;
  const auto store = [self, run](Batch batch) {
    dispatchMain([self, run, batch = std::move(batch)]() mutable {
      // A newer refresh owns the tracks now; ids may have been reused.
      if (!self || self->peaksRun_ != run) return;
      for (auto& [id, peaks] : batch)
        self->editTrack(id, [&peaks](EditTrack& t) { t.peaks = std::move(peaks); });
    });
  };
  dispatchGlobal([files = std::move(files), store] {
    Batch batch;
    for (const auto& [id, path] : files) {
      batch.emplace_back(id, computePeaks(path, restorePeaksPerSecond));
      if (batch.size() == peaksBatch) store(std::exchange(batch, {}));
    }
    if (!batch.empty()) store(std::move(batch));
  });
}
