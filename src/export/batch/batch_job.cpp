#include "export/batch/batch_job.h"

#include "analysis/loudness_target.h"
#include "analysis/peak_safe.h"
#include "core/folders.h"
#include "core/spatial.h"
#include "export/hub/peak_safe_pass.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/bridge/object_reduction.h"
#include "formats/iab/iab_writer.h"
#include "formats/iamf/work_folder.h"
#include "tlvd/delivery_pack.h"
#include "tlvd/delivery_reader.h"
#include "tlvd/posix_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <optional>

namespace {

// Where a format's surplus objects go: more than `limit` objects are reduced
// to `budget` beside a bed of `layout`.
struct Reduction {
  int limit = 0;
  int budget = 0;
  const char* layout = "";
};

std::optional<Reduction> reductionOf(const QString& key, const TALVENNeutralScene& scene) {
  if (key == QLatin1String("adm")) return Reduction{kProfileObjectLimit, kProfileObjectLimit, kProfileBedLayout};
  // IAB keeps room for the new bed beside the scene's own bed channels.
  if (key == QLatin1String("iab")) return Reduction{kIABObjectLimit, iabObjectBudget(scene), kIABReductionLayout};
  return std::nullopt;
}

QString withStep(const QString& note, const QString& step) {
  return note.isEmpty() ? step : note + QStringLiteral(" · ") + step;
}

std::vector<TALVENTrack> spatialTracks(const std::string& folder) {
  const std::optional<std::string> bytes = readWholeFile(folder + "/spatial.json");
  if (!bytes) return {};
  try {
    return decodeSpatial(*bytes).tracks;
  } catch (const std::exception&) {
    return {};
  }
}

// Splits, slices and packs the unpacked project into the stored package at
// outURL; the note of a failure, empty on success. The package is packed
// beside outURL under a temporary name and checked by opening it before it
// takes outURL's place, so a failure leaves an older file there.
QString writeStreamable(const QString& projectFolder, const QString& outURL, const TALVENProgress& report) {
  const std::string folder = projectFolder.toStdString();
  const std::vector<TALVENTrack> tracks = spatialTracks(folder);
  report(0);
  const std::vector<TLVTrackSplit> splits =
      splitTracksBySilence(tracks, folder, kBatchSplitSettings, [&report](int64_t done, int64_t count) {
        report(count < 1 ? 0.0 : 0.5 * static_cast<double>(done) / static_cast<double>(count));
      });
  const TLVDeliveryWriteResult slices =
      writeDeliverySlices(folder, splits, kBatchDeliveryConfig, [&report](int64_t done, int64_t count) {
        report(count < 1 ? 0.5 : 0.5 + 0.5 * static_cast<double>(done) / static_cast<double>(count));
      });
  if (!slices.error.empty()) return QString::fromStdString(slices.error);

  // The batch measures no loudness: the manifest gets none.
  const std::string manifest =
      updateDeliveryManifest(readWholeFile(folder + "/manifest.json").value_or("{}"), kBatchDeliveryConfig.codec,
                             kBatchDeliveryConfig.opusKbps, kBatchDeliveryConfig.sliceSec, nlohmann::json::object());
  const QFileInfo target(outURL);
  const QString packed = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                         QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".part");
  const bool placed = packDelivery(folder + "/slices", manifest, packed.toStdString()) &&
                      openDeliveryZip(packed.toStdString()) &&
                      (!QFileInfo::exists(outURL) || removeOrTrash(outURL)) && QFile::rename(packed, outURL);
  if (placed) return {};
  QFile::remove(packed);
  return QStringLiteral("copy failed");
}

}  // namespace

TALVENBatchJobResult runBatchJob(const TALVENExportScene& exported, const TALVENBatchFormat& format,
                                 const QString& outURL, bool peakSafeOn, const QString& projectFolder,
                                 const TALVENProgress& progress, const ExportHubWriters& writers) {
  const auto report = [&progress](double fraction) {
    if (progress) progress(fraction);
  };
  const TALVENNeutralScene* scene = &exported.scene;
  std::optional<TALVENNeutralScene> reduced;
  std::optional<TALVENWorkFolder> reductionFolder;  // holds the reduced bed until the writer is done
  QString note;
  if (const std::optional<Reduction> reduction = reductionOf(format.key, exported.scene)) {
    const auto count = static_cast<int>(objectChannelCount(exported.scene));
    if (count > reduction->limit) {
      reductionFolder.emplace("talven_reduce_" + freshUUIDText());
      if (!reductionFolder->path().empty() && writers.reduce)
        reduced = writers.reduce(exported.scene, reduction->budget, reduction->layout, reductionFolder->path(),
                                 [&report](double x) { report(0.3 * x); }, exported.snapshot);
      if (!reduced) return {false, QStringLiteral("reduction failed")};
      scene = &*reduced;
      note = QStringLiteral("reduced %1 → %2").arg(count).arg(reduction->budget);
    }
  }
  const bool afterReduction = !note.isEmpty();
  const TALVENProgress writing = [&report, afterReduction](double x) {
    report(afterReduction ? 0.3 + 0.7 * x : x);
  };

  const std::string out = outURL.toStdString();
  const std::string layout = format.layout.toStdString();
  const QString& key = format.key;
  const bool pass =
      peakSafeOn && QFileInfo(outURL).suffix().toLower() == QLatin1String("wav") && key != QLatin1String("adm");
  // A WAVE render the peak-safe pass follows is made so that the pass never receives it clipped.
  const auto render = [&](const std::function<bool(const TALVENNeutralScene& scene, const std::string& path)>& write) {
    if (!pass) return write(*scene, out);
    return renderWithoutClipping(
        out, [&](const std::string& path, float gainDB) { return write(addingGain(*scene, gainDB), path); },
        kExportPeakCeilingDB);
  };
  bool written = false;
  if (key == QLatin1String("adm")) {
    written = writers.adm && writers.adm(*scene, out, true, writing);
  } else if (key == QLatin1String("iamf")) {
    written = writers.iamf && writers.iamf(*scene, out, layout, format.loudness.toStdString(), writing);
  } else if (key == QLatin1String("mch") || key == QLatin1String("stereo")) {
    written = writers.downfold && render([&](const TALVENNeutralScene& s, const std::string& path) {
                return writers.downfold(s, layout, path, writing, exported.snapshot);
              });
  } else if (key == QLatin1String("bin")) {
    // The built-in head: an empty profile id never reaches the main thread's profile store.
    const TALVENBinauralHead head = binauralHead({});
    written = writers.binaural && render([&](const TALVENNeutralScene& s, const std::string& path) {
                return writers.binaural(s, layout, path, head, writing);
              });
  } else if (key == QLatin1String("ambi")) {
    written = writers.ambisonics && render([&](const TALVENNeutralScene& s, const std::string& path) {
                return writers.ambisonics(s, 3, path, writing);
              });
  } else if (key == QLatin1String("iab")) {
    written = writers.iab && writers.iab(*scene, out, 25, writing);
  } else if (key == QLatin1String("tlvd")) {
    const QString failure = writeStreamable(projectFolder, outURL, writing);
    if (!failure.isEmpty()) return {false, failure};
    written = true;
  } else {
    return {false, QStringLiteral("unknown format")};
  }
  if (!written) return {false, withStep(note, QStringLiteral("write failed"))};

  if (pass) {
    const float gain = peakSafe(out, kExportPeakCeilingDB);
    // QString::number writes a point whatever the locale.
    if (gain < 0) note = withStep(note, QStringLiteral("trimmed %1 dB").arg(QString::number(gain, 'f', 1)));
  }
  return {true, note};
}
