#include "project/delivery_export.h"

#include "analysis/json_text.h"
#include "analysis/loudness_dictionary.h"
#include "analysis/render_loudness.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "core/json_input.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/spatial.h"
#include "core/unzip.h"
#include "platform/atomic_file.h"
#include "project/edit_project.h"
#include "project/project_spatial.h"
#include "tlvd/delivery_pack.h"
#include "tlvd/package_keyframes.h"
#include "tlvd/posix_file.h"
#include "tlvd/silence_splitter.h"

#include <QMetaObject>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double sliceShare = 0.85;  // of the job's progress; the loudness measurement has the rest

// Runs work on the project's thread and waits for it: the project is touched
// on its own thread only.
template <typename Work>
void onProjectThread(EditProject& project, Work&& work) {
  if (QThread::currentThread() == project.thread())
    work();
  else
    QMetaObject::invokeMethod(&project, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

// What the job reads of the project before it starts.
struct ProjectFacts {
  int64_t trackCount = 0;
  int64_t engineTrackCount = -1;
  std::map<std::string, float> trackFocus;
};

// The working folder goes on every way out.
class ExportScope {
 public:
  explicit ExportScope(fs::path folder) : folder_(std::move(folder)) {}
  ~ExportScope() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  ExportScope(const ExportScope&) = delete;
  ExportScope& operator=(const ExportScope&) = delete;

 private:
  fs::path folder_;
};

void logError(const std::string& line) { talvenLog(TALVENLogLevel::error, line); }

}  // namespace

fs::path deliveryProjectFolder(const fs::path& unpacked) {
  std::error_code ec;
  if (fs::exists(unpacked / "spatial.json", ec)) return unpacked;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(unpacked, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries)
    if (fs::exists(entry / "spatial.json", ec)) return entry;
  return unpacked;
}

namespace {

std::optional<TALVENSpatial> readSpatial(const fs::path& folder) {
  const std::optional<std::string> bytes = readWholeFile((folder / "spatial.json").string());
  if (!bytes) return std::nullopt;
  try {
    return decodeSpatial(*bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The clip fades are inside the sliced audio now; a player must not apply them again.
void clearTrackFades(const fs::path& folder) {
  const QString path = QString::fromStdString((folder / "spatial.json").string());
  const std::optional<std::string> bytes = readWholeFile(path.toStdString());
  if (!bytes) return;
  std::optional<json> document = parseJsonInput(*bytes);
  if (!document || !document->is_object()) return;
  const auto tracks = document->find("tracks");
  if (tracks == document->end() || !tracks->is_array()) return;
  for (const json& track : *tracks)
    if (!track.is_object()) return;
  for (json& track : *tracks) {
    track["fade_in"] = 0;
    track["fade_out"] = 0;
  }
  if (const std::optional<std::string> text = sortedPrettyJSON(*document))
    writeFileAtomically(path, QByteArray::fromStdString(*text));
}

// Measures the renders of the unpacked project over its longest track and
// keeps the loudness object in deliveryLoudness; left empty on any failure.
void measureDeliveryLoudness(const fs::path& folder, const std::vector<TLVTrackSplit>& splits,
                             const ProjectFacts& facts, const TLVExportProgress& progress) {
  double longest = 0;
  for (const TLVTrackSplit& split : splits) longest = std::max(longest, split.duration);
  if (longest <= 0) return;
  const std::optional<TALVENSpatial> spatial = readSpatial(folder);
  if (!spatial) return;
  TALVENRenderLoudnessServices services;
  services.volumeAt = [](const TALVENTrack& track, const std::vector<TALVENKeyframe>& keys, double t) {
    return interpolatedVolume(track, keys, t);
  };
  services.positionAt = [](const TALVENTrack& track, const std::vector<TALVENKeyframe>& keys, double t) {
    return interpolatedPosition(track, keys, t);
  };
  services.trackFocus = facts.trackFocus;
  services.cancelRequested = &jobCancelRequested;
  const auto results = measureRenderLoudness(
      folder.string(), *spatial,
      [&progress](double fraction) {
        if (progress) progress(sliceShare + (1.0 - sliceShare) * fraction);
      },
      longest, services);
  if (!results.empty()) deliveryLoudness = loudnessMixesDictionary(results, "stereo");
}

}  // namespace

bool exportDelivery(EditProject& project, const QString& destination, const TLVDeliveryConfig& config,
                    const TLVExportProgress& progress) {
  const TALVENJobScope job;

  ProjectFacts facts;
  onProjectThread(project, [&project, &facts] {
    if (project.context().livePaths) project.context().livePaths->bakeIntoProject(project);
    facts.trackCount = static_cast<int64_t>(project.tracks().size());
    facts.engineTrackCount = lastFedTrackCount;
    if (project.context().player.trackFocus) facts.trackFocus = *project.context().player.trackFocus;
  });
  // The engine plays what it was fed: a package made from another track list
  // would not sound like what the user heard.
  if (facts.engineTrackCount >= 0 && facts.engineTrackCount != facts.trackCount) {
    logError("Export abgebrochen: Engine hat " + std::to_string(facts.engineTrackCount) + " Tracks, " + "Projekt " +
             std::to_string(facts.trackCount) + ". Projekt einmal abspielen oder neu laden.");
    return false;
  }

  deliveryLoudness = json::object();
  const fs::path work = (talvenTempFolder() + QStringLiteral("tlvd_") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
                            .toStdString();
  const ExportScope scope(work);
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  if (ec) {
    logError("tlvd-Export: " + ec.message());
    return false;
  }
  const fs::path package = work / "proj.tlv";
  const fs::path unpacked = work / "proj";
  // The project's own files are written in their full form; the delivery form
  // of spatial.json is taken in the same step, so both describe the same
  // tracks, and goes only into the working copy below. A failed write shows up
  // as the unpacking error.
  std::optional<std::string> deliverySpatial;
  std::string spatialError;
  onProjectThread(project, [&project, &package, &deliverySpatial, &spatialError] {
    project.writePackageCopy(QString::fromStdString(package.string()));
    deliverySpatial = project.spatialText(SpatialForm::delivery, &spatialError);
  });
  if (!deliverySpatial) {
    logError("tlvd-Export: " + spatialError);
    return false;
  }
  fs::create_directory(unpacked, ec);
  if (ec) {
    logError("tlvd-Export: " + ec.message());
    return false;
  }
  try {
    talvenUnzip(QString::fromStdString(package.string()), QString::fromStdString(unpacked.string()));
  } catch (const std::exception& e) {
    logError(std::string("tlvd-Export: ") + e.what());
    return false;
  }

  const fs::path folder = deliveryProjectFolder(unpacked);
  QString writeError;
  if (!writeFileAtomically(QString::fromStdString((folder / "spatial.json").string()),
                           QByteArray::fromStdString(*deliverySpatial), &writeError)) {
    logError("tlvd-Export: " + writeError.toStdString());
    return false;
  }
  const std::optional<TALVENSpatial> spatial = readSpatial(folder);
  if (!spatial || spatial->tracks.empty()) {
    logError("tlvd: Splitter lieferte keine Segmente");
    return false;
  }
  // The splitter's defaults are the delivery settings (the batch export uses them too).
  const std::vector<TLVTrackSplit> splits = splitTracksBySilence(spatial->tracks, folder.string(), TLVSplitSettings{});

  const TLVDeliveryWriteResult written =
      writeDeliverySlices(folder.string(), splits, config, [&progress](int64_t done, int64_t total) {
        if (total >= 1 && progress)
          progress(sliceShare * (static_cast<double>(done) / static_cast<double>(total)));
      });
  if (!written.error.empty()) {
    logError("tlvd-Delivery: " + written.error);
    return false;
  }

  measureDeliveryLoudness(folder, splits, facts, progress);
  if (jobCancelRequested.load()) return false;

  clearTrackFades(folder);
  const std::string manifest = updateDeliveryManifest(
      readWholeFile((folder / "manifest.json").string()).value_or("{}"), config.codec, config.opusKbps,
      config.sliceSec, deliveryLoudness);
  const std::string target = destination.toStdString();
  const bool packed = packDelivery((folder / "slices").string(), manifest, target);
  if (packed)
    talvenLog(TALVENLogLevel::info, "tlvd fertig: " + fs::path(target).filename().string() + " (" +
                                        std::to_string(written.slices) + " Slices)");
  else
    talvenLog(TALVENLogLevel::info, "tlvd-Packen fehlgeschlagen");
  return packed;
}
