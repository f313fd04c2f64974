/*
 * Drives a split from the chosen file to finished object tracks. Picking a source checks it and
 * records an error; starting a run copies the source, mode and preset, renders on the job's side
 * and hops back to the main thread for progress and for the end. The end first releases the run,
 * then imports the parts, so nothing in the project changes while rendering is under way. Each
 * change of state is announced by the one signal, on which the view redraws itself.
 */
#include "lift/lift_split_model.h"

#include "core/audio_convert.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/slots.h"
#include "import/stem_services.h"
#include "lift/distribution_store.h"
#include "lift/lift_split_config.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// The end of one run's job, taken once: by the model when its end arrives, or
// when the end is dropped (the window went), so the shared cancel flag is
// always cleared. Main thread.
class RunEnd {
 public:
  RunEnd() = default;
  // A copy would finish the import job a second time when it is destroyed.
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;
  ~RunEnd() {
    if (!taken_) finishImportJob(false);
  }
  // True when the run counts as aborted.
  bool take() {
    taken_ = true;
    return finishImportJob(false);
  }

 private:
  bool taken_ = false;
};

}  // namespace

LiftSplitModel::LiftSplitModel(EditProject& edit, TALVENDistributionStore& dist, LiftSplitConfig& cfg,
                               Services services, QObject* parent)
    : QObject(parent), edit_(edit), dist_(dist), cfg_(cfg), services_(std::move(services)) {
  // Mode and preset list belong to shared objects, so their changes are passed on as the model's
  // own.
  connect(&cfg_, &LiftSplitConfig::modeChanged, this, &LiftSplitModel::changed);
  connect(&dist_, &TALVENDistributionStore::availableChanged, this, &LiftSplitModel::changed);
}

bool LiftSplitModel::canSplit() const { return !srcURL_.isEmpty() && !srcErr_ && !busy_ && !presetName_.isEmpty(); }

QString LiftSplitModel::defaultPresetName() const {
  const QString preferred = cfg_.mode() == QStringLiteral("ms") ? QStringLiteral("M/S Lift") : QStringLiteral("Stereo Base");
  const QStringList& available = dist_.available();
  if (available.contains(preferred)) return preferred;
  return available.isEmpty() ? QString() : available.front();
}

QString LiftSplitModel::modeHint() const {
  if (cfg_.mode() == QStringLiteral("ms")) return QStringLiteral("lsplit.mode.ms.hint");
  if (cfg_.mode() == QStringLiteral("lrms")) return QStringLiteral("lsplit.mode.lrms.hint");
  return QStringLiteral("lsplit.mode.lr.hint");
}

void LiftSplitModel::pickSource() {
  TALVEN_ASSERT_MAIN_THREAD();
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("lsplit.pick.msg"));
  const std::optional<QString> file = talvenDialogs().chooseFileToOpen(panel);
  // A cancelled panel keeps the earlier source and its error.
  if (!file || file->isEmpty()) return;
  // The source is stored before it is checked, so a rejected file is still shown by name beside
  // its error; the error alone blocks the split.
  srcURL_ = *file;
  srcName_ = QFileInfo(*file).fileName();
  const std::optional<AudioFileInfo> info = audioFileInfo(file->toStdString());
  if (!info) {
    srcErr_ = talvenLocalized(QStringLiteral("lsplit.err.unreadable"));
  } else if (info->channels != 2) {
    srcErr_ = talvenLocalizedFormat(QStringLiteral("lsplit.err.notstereo"), {info->channels});
  } else if (std::trunc(info->sampleRate) != 48000) {
    srcErr_ = talvenLocalizedFormat(QStringLiteral("lsplit.err.samplerate"), {info->sampleRate / 1000});
  } else {
    srcErr_.reset();
  }
  Q_EMIT changed();
}

void LiftSplitModel::previewSource() {
  if (!srcURL_.isEmpty() && stemServices.previewStem) stemServices.previewStem(srcURL_.toStdString());
}

void LiftSplitModel::setPresetName(const QString& name) {
  if (presetName_ == name) return;
  presetName_ = name;
  Q_EMIT changed();
}

void LiftSplitModel::adoptDefaultPreset() {
  if (presetName_.isEmpty()) setPresetName(defaultPresetName());
}

void LiftSplitModel::setMode(const QString& mode) { cfg_.setMode(mode); }

void LiftSplitModel::openDistributionEditor() {
  if (services_.openWindow) services_.openWindow(QStringLiteral("distEditor"));
}

void LiftSplitModel::runLiftSplit(const QString& target) {
  TALVEN_ASSERT_MAIN_THREAD();
  // Also turns away a second run while one is busy.
  if (srcURL_.isEmpty() || !canSplit()) return;
  const bool fresh = target == QStringLiteral("new");
  // A new project deletes the session folder with the unsaved work: the quit
  // question comes first, and its cancel leaves everything as it was.
  if (fresh && edit_.dirty() && !onQuitGuard().value_or(true)) return;
  // A preset file that cannot be read leaves the store's current preset in use.
  dist_.loadPreset(presetName_);
  // Taken by value, like the mode, so edits made in the windows during the run do not reach the
  // job.
  const TLVDistributionPreset preset = dist_.current();
  const std::string mode = cfg_.mode().toStdString();
  busy_ = true;
  progress_ = 0;
  Q_EMIT changed();
  job_.start([this, source = srcURL_.toStdString(), mode, preset, fresh](const TALVENImportJob::ToMain& toMain) {
    // The folder lives as long as the end's hop: removed once the stems are
    // imported, or when the hop is dropped.
    std::shared_ptr<LiftStagingFolder> staging = LiftStagingFolder::make();
    LiftSplitOutcome outcome;
    // Without a staging folder the outcome stays empty and is reported like a failed render.
    if (staging)
      outcome = liftSplitJob(source, mode, staging->path(), preset,
                             [this, &toMain](double fraction) { toMain([this, fraction] { setProgress(fraction); }); });
    // The hop owns both the staging folder and the run's end. If it is dropped unrun, destroying
    // it removes the files and finishes the job.
    toMain([this, outcome = std::move(outcome), staging, fresh, end = std::make_shared<RunEnd>()] {
      finishLiftSplit(outcome, fresh, [&end] { return end->take(); });
    });
  });
}

void LiftSplitModel::finishLiftSplit(const LiftSplitOutcome& outcome, bool freshProject,
                                     const std::function<bool()>& endJob) {
  busy_ = false;
  Q_EMIT changed();
  // Must come before the check for parts: a cancelled run may have none either, and would
  // otherwise raise the failure alert.
  if (endJob()) return;  // cancelled: the abort is logged, nothing is imported
  if (outcome.parts.empty()) {
    setResult(talvenLocalized(QStringLiteral("lsplit.err.failed")));
    return;
  }
  // Only reached with parts in hand, since clearing cannot be taken back here.
  if (freshProject) edit_.clearSession(false);
  qlonglong added = 0;
  for (const TLVSeparatorPart& part : outcome.parts) {
    // The import's success is read from the track count. Only when it has grown is the last track
    // taken as the new one; otherwise the edits below would hit a track that was there before.
    const size_t before = edit_.tracks().size();
    edit_.importAudioFile(QString::fromStdString(part.url));
    if (edit_.tracks().size() <= before) continue;
    const std::string id = edit_.tracks().back().id;
    edit_.setTrackType(id, "spatial_object");
    edit_.renumberObjects();
    edit_.renameTrack(id, liftTrackName(part.tag));
    if (const auto placed = outcome.positions.find(part.tag); placed != outcome.positions.end()) {
      const auto [x, y, z] = placed->second;
      // Preset positions are doubled for the track: (0.25, 0.5, 0) becomes (0.5, 1, 0). A part the
      // preset did not place keeps the position the import gave it.
      edit_.setTrackPosition(id, 2 * x, 2 * y, 2 * z);
    }
    ++added;
  }
  // Covers parts whose import failed too. Nothing after this line may read the stems.
  for (const TLVSeparatorPart& part : outcome.parts) QFile::remove(QString::fromStdString(part.url));
  onProjectChanged();
  // Counts the tracks really added, which can be fewer than the parts.
  setResult(talvenLocalizedFormat(QStringLiteral("lsplit.done"), {added}));
}

void LiftSplitModel::dismissResult() { setResult(std::nullopt); }

void LiftSplitModel::setProgress(double fraction) {
  progress_ = fraction;
  Q_EMIT changed();
}

void LiftSplitModel::setResult(std::optional<QString> result) {
  result_ = std::move(result);
  Q_EMIT changed();
}
