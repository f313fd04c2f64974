/*
 * Holds the state behind the stem split tools window and carries out its three actions: placing a
 * vibe, measuring the mix and exporting masters. A measurement hands the enabled tracks to a scan
 * service whose reports come back with a run number, and a report from an overtaken run is
 * dropped. An export copies the project, mixer gain and measurement into a job, which then runs
 * through the tool jobs and reports progress and an end. Every change of state is announced by the
 * one signal changed(), after which a listener reads the getters again.
 */
#include "lift/stem_split_tools_model.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>

#include "analysis/loudness_target.h"
#include "app/tool_jobs.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/package_file.h"
#include "core/player_queries.h"
#include "core/reveal.h"
#include "core/slots.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/bridge/project_scene.h"
#include "lift/scaled_package.h"
#include "platform/dispatch.h"
#include "project/edit_project.h"

namespace {

// The linear mixer gain a package carries: the mixer volume, or 0.000001 when it is silent.
float packageMixerFactor(float mixerGainDB) { return mixerGainDB <= -120 ? 0.000001f : std::pow(10.0f, mixerGainDB / 20); }

// Runs work on the main thread and waits for it, from the export's thread.
// While the application closes, its main thread waits for the pool's jobs and
// runs nothing more: the wait then gives up (false) and the work never runs.
bool waitForMainThreadUnlessClosing(std::function<void()> work) {
  // Without an application object nothing is posted, since the wait below checks that application
  // for closing.
  if (!QCoreApplication::instance()) return false;
  // Shared with the posted work, because this function may give up and return while the closure
  // still holds the promise.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  dispatchMain([work = std::move(work), done] {
    work();
    done->set_value();
  });
  // Waits in slices of 50 ms: a plain wait would hang if the main thread stopped running posted
  // work.
  while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    if (QCoreApplication::closingDown()) return false;
  return true;
}

}  // namespace

// Fills each empty service with the program's own function, so later code calls them without
// checking. A caller can replace one service and keep the other defaults.
StemSplitToolsModel::StemSplitToolsModel(EditProject& edit, StemSplitToolsServices services, QObject* parent)
    : QObject(parent), edit_(edit), services_(std::move(services)), jobs_(new ToolJobs(this)) {
  if (!services_.scan) services_.scan = scanSpatialLoudness;
  if (!services_.mixerGainDB) services_.mixerGainDB = mixerVolumeDB;
  if (!services_.adm)
    services_.adm = [](const TALVENNeutralScene& scene, const std::string& path, const std::function<void(double)>& p) {
      return writeADMBWF(scene, path, true, p);
    };
  if (!services_.admChannels) services_.admChannels = admDeliveryChannels;
  if (!services_.package) services_.package = writeScaledPackageCopy;
}

StemSplitToolsModel::~StemSplitToolsModel() = default;

// An unchanged set ends here without a signal, which stops the round from view to model and back
// through changed().
void StemSplitToolsModel::setLoudTargets(const QSet<QString>& ids) {
  if (ids == loudTargets_) return;
  loudTargets_ = ids;
  Q_EMIT changed();
}

void StemSplitToolsModel::applyVibe(const TALVENDistPreset& preset) {
  edit_.applyLiftPreset(preset);
  if (onProjectChanged.isFilled()) onProjectChanged();
  // A measurement still running measured the old placement: its result is dropped.
  ++measureRun_;
  // The overtaken run can no longer reset the progress, as its completion is dropped, so it is
  // done here.
  measureProgress_ = 0;
  measured_.reset();
  Q_EMIT changed();
}

// Starts a new run, which also overtakes one still going. The small nonzero progress marks the run
// as started before the scan's first report, as 0 is the value at rest.
void StemSplitToolsModel::measureMix() {
  const uint64_t run = ++measureRun_;
  measureProgress_ = 0.001;
  Q_EMIT changed();
  const std::string tracksFolder = edit_.projectDir().toStdString() + "/tracks";
  std::vector<TALVENSpatialScanTrack> rows;
  for (const EditTrack& track : edit_.tracks()) {
    if (!track.enabled) continue;
    // A name that leads outside the project's tracks is not read (nor is a missing file).
    const std::optional<std::string> path = packageFilePath(tracksFolder, track.filename);
    if (!path) continue;
    rows.push_back({*path, track.startOffset, track.trimStart, track.volume, track.x, track.y, track.z, track.spread});
  }
  // Read once at the start, so moving the mixer during the scan does not change the level added at
  // the end.
  const float mixerDB = services_.mixerGainDB();
  // The scan can outlast the model, so its callbacks check this guarded pointer before touching a
  // member.
  const QPointer<StemSplitToolsModel> self(this);
  services_.scan(
      std::move(rows),
      [self, run](double p) {
        if (!self || run != self->measureRun_) return;
        self->measureProgress_ = p;
        Q_EMIT self->changed();
      },
      [self, run, mixerDB](float lufs, float peak) {
        if (!self || run != self->measureRun_) return;
        // The scan measures without the mixer, whose gain is added here: -20 LUFS at a mixer of -6
        // dB is stored as -26. A loudness of -70 or less counts as no measurement.
        self->measured_ = lufs > -70 ? std::optional<float>(lufs + mixerDB) : std::nullopt;
        self->measuredTP_ = peak + mixerDB;
        self->measureProgress_ = 0;
        Q_EMIT self->changed();
      });
}

void StemSplitToolsModel::startExport(const QSet<QString>& targets, const QSet<QString>& formats, float measured) {
  if (exportProgress_) return;
  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("export"));
  const std::optional<QString> folder = talvenDialogs().chooseFolder(panel);
  // A cancelled folder choice leaves the state untouched and sends no signal.
  if (!folder || folder->isEmpty()) return;

  // Everything the run needs, taken now: it reads neither the project nor the mixer.
  const float mixerDB = services_.mixerGainDB();
  TLVLiftExportJob job;
  // Walks the known targets rather than the chosen set, so the job keeps the list's order and an
  // unknown id is ignored.
  for (const TALVENLoudnessTarget& target : TALVENLoudnessTarget::all())
    if (targets.contains(QString::fromStdString(target.id))) job.targets.push_back(target.id);
  job.adm = formats.contains(QStringLiteral("adm"));
  job.tlv = formats.contains(QStringLiteral("tlv"));
  job.folder = folder->toStdString();
  job.scene = addingGain(projectToNeutralScene(edit_, "lift"), mixerDB);
  job.measuredLUFS = measured;
  job.measuredTruePeakDB = measuredTP_;
  job.facts = deliveryFacts(edit_, mixerDB);

  // An engaged value, even 0, is the mark of a running export that the check at the top of this
  // method looks for.
  exportProgress_ = 0;
  exportFile_.clear();
  Q_EMIT changed();

  // The project may be gone when the posted package work runs; the guarded pointer is then null
  // and the write counts as failed.
  const QPointer<EditProject> edit(&edit_);
  TLVLiftExportWriters writers;
  writers.adm = services_.adm;
  writers.admChannels = services_.admChannels;
  // The package is written from the project on the main thread, the run waiting for it.
  writers.package = [edit, package = services_.package, factor = packageMixerFactor(mixerDB)](const std::string& path,
                                                                                             float gain) {
    // Shared for the same reason as the promise: the posted work may outlive this call. The volume
    // factor is a product, so a mixer at -20 dB (0.1) and a gain of 2 give 0.2.
    const auto written = std::make_shared<bool>(false);
    const bool ran = waitForMainThreadUnlessClosing(
        [edit, package, written, target = QString::fromStdString(path), volumeFactor = factor * gain] {
          *written = edit && package(*edit, target, volumeFactor);
        });
    // The flag is read only after the wait succeeded, when the main thread has finished writing
    // it.
    return ran && *written;
  };
  // Copied out before the job is moved into the run below.
  const QString done = QString::fromStdString(job.folder);
  // Captures the folder and not the model, so it needs no living window to show the result.
  const auto reveal = [done](const TLVLiftExportEnd& end) {
    if (end.written > 0) revealInFinder(done);
  };
  jobs_->run<TLVLiftExportEnd>(
      [job = std::move(job), writers](const ToolProgress& progress) { return runLiftExport(job, writers, progress); },
      [this, reveal](const TLVLiftExportEnd& end) {
        finishExport(end);
        reveal(end);
      },
      [this](const QString& file, double fraction) {
        // A late report must not engage the progress again after the end, or the next export would
        // be refused.
        if (!exportProgress_) return;
        exportProgress_ = fraction;
        exportFile_ = file;
        Q_EMIT changed();
      },
      {}, reveal);
}

// Clears the running mark before signalling, so listeners see the export as over and a new one can
// start. One failed name is enough to choose the failure line over the count.
void StemSplitToolsModel::finishExport(const TLVLiftExportEnd& end) {
  exportProgress_.reset();
  exportFile_.clear();
  if (end.failed.empty()) {
    exportEnd_ = talvenLocalizedFormat(QStringLiteral("stemsplit_export_done"), {end.written});
  } else {
    QStringList names;
    for (const std::string& name : end.failed) names << QString::fromStdString(name);
    exportEnd_ = talvenLocalizedFormat(QStringLiteral("stemsplit_export_failed"), {names.join(QStringLiteral(", "))});
  }
  Q_EMIT changed();
}
