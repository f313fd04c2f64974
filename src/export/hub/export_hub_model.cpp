/*
 * Turns command texts from cards and sheets into sheets, a mail or a running export, and mirrors
 * the state of that export in values that signal their changes. An export passes through
 * runCommand and runExport, for ADM and IAB also through checkObjectLimit, and then startExport,
 * which asks for the destination and hands the job to ToolJobs. runExportJob does the work without
 * touching the model and returns an Outcome, which finishExport evaluates. The beginJob call in
 * startExport is matched by one endJob on each path through finishExport, which also works without
 * a model.
 */
#include "export/hub/export_hub_model.h"

#include "app/maker_addresses.h"
#include "analysis/peak_safe.h"
#include "core/dialogs.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/reveal.h"
#include "core/open_url.h"
#include "export/hub/export_file_name.h"
#include "platform/main_thread_wait.h"
#include "export/hub/peak_safe_pass.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/render/eta_text.h"
#include "formats/video/video_offset.h"
#include "platform/write_refusal.h"
#include "project/edit_project.h"
#include "project/live_paths.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

namespace {

const QString kMailSubject = QStringLiteral("TALVEN Studio: export format wish");

}  // namespace

ExportHubModel::ExportHubModel(EditProject& edit, ExportHubJobs jobs, QObject* parent)
    : QObject(parent), edit_(&edit), cards_(std::move(jobs)), jobs_(new ToolJobs(this)) {}

EditProject* ExportHubModel::edit() const { return edit_; }

TALVENExportJobSource ExportHubModel::jobSource() {
  // The job calls this later, when the hub may be gone; the QPointer is then null and default
  // values are returned. It has to be called on the main thread, as takeJobStart does, because it
  // reads the hub's members.
  return {edit_, cards_.writers, [hub = QPointer<ExportHubModel>(this)] {
            return hub ? TALVENExportWindowState{hub->iamfLoud_, hub->tlvdCodec_} : TALVENExportWindowState{};
          }};
}

// An unchanged value returns before the signal, so a listener that writes the same value back does
// not start a loop. The setters below for layout, loudness, codec and focus do the same.
void ExportHubModel::setSheetKind(const QString& kind) {
  if (sheetKind_ == kind) return;
  sheetKind_ = kind;
  Q_EMIT sheetKindChanged(sheetKind_);
}

void ExportHubModel::setIamfLayout(const QString& layout) {
  if (iamfLayout_ == layout) return;
  iamfLayout_ = layout;
  Q_EMIT iamfLayoutChanged(iamfLayout_);
}

void ExportHubModel::setIamfLoud(const QString& target) {
  if (iamfLoud_ == target) return;
  iamfLoud_ = target;
  Q_EMIT iamfLoudChanged(iamfLoud_);
}

void ExportHubModel::setTlvdCodec(const QString& codec) {
  if (tlvdCodec_ == codec) return;
  tlvdCodec_ = codec;
  Q_EMIT tlvdCodecChanged(tlvdCodec_);
}

void ExportHubModel::setFocusedCard(const std::optional<QString>& card) {
  if (focusedCard_ == card) return;
  focusedCard_ = card;
  Q_EMIT focusedCardChanged();
}

// The model keeps no copy of the settings: runExport and the jobs read the stored ones afresh. The
// signal goes out after a failed store too, with the failure in the log.
void ExportHubModel::setSettings(const TALVENExportSettings& settings) {
  if (!settings.store()) talvenLog(TALVENLogLevel::error, "Export-Einstellungen nicht gespeichert");
  Q_EMIT settingsChanged();
}

void ExportHubModel::confirmSheet() {
  // Copied first, because the next line clears the member. "ADM" then runs as "ADM_GO"; an empty
  // kind gives "_GO", which is no command and does nothing.
  const QString kind = sheetKind_;
  setSheetKind(QString());
  runCommand(kind + QStringLiteral("_GO"));
}

void ExportHubModel::setBusy(const QString& busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT busyChanged(busy_);
}

// Has no test for an equal value, so each report is signalled, even a repeated one.
void ExportHubModel::setProg(double prog) {
  prog_ = prog;
  Q_EMIT progChanged(prog_);
}

void ExportHubModel::setEta(const QString& eta) {
  if (eta_ == eta) return;
  eta_ = eta;
  Q_EMIT etaChanged(eta_);
}

void ExportHubModel::setFailure(const QString& failure) {
  if (failure_ == failure) return;
  failure_ = failure;
  Q_EMIT failureChanged(failure_);
}

void ExportHubModel::runCommand(const QString& text) {
  // The busy text doubles as the flag for a running export. While it is set, sheets and the mail
  // are refused along with new exports.
  if (!busy_.isEmpty()) return;
  const std::optional<ExportHubCommand> command = exportHubCommandOf(text);
  // Cards with an empty command text end here without effect.
  if (!command) return;
  switch (command->action) {
    case ExportHubCommand::Action::sheet: setSheetKind(text); return;
    case ExportHubCommand::Action::mail: {
      QUrl mail(maker::kMailURL);
      QUrlQuery query;
      query.addQueryItem(QStringLiteral("subject"), kMailSubject);
      mail.setQuery(query);
      openURLHook(mail);
      return;
    }
    case ExportHubCommand::Action::package:
      startExport(QStringLiteral("tlv"), QStringLiteral("export_tlv_job"), QString(), cards_.package(jobSource()));
      return;
    case ExportHubCommand::Action::run: runExport(command->format); return;
  }
}

void ExportHubModel::runExport(ExportHubFormat format) {
  const TALVENExportSettings settings = TALVENExportSettings::stored();
  switch (format) {
    case ExportHubFormat::tlvd:
      startExport(QStringLiteral("tlvd"), QStringLiteral("export_tlvd_job"), QString(), cards_.delivery(jobSource()));
      return;
    case ExportHubFormat::adm: checkObjectLimit(QStringLiteral("adm"), [this] { startADMExport(); }); return;
    case ExportHubFormat::iab: {
      // Copied into the lambda because the start may have to wait for the user's answer; the name
      // and the job then still use the rate read now.
      const int fps = settings.iabFPS;
      checkObjectLimit(QStringLiteral("iab"), [this, fps] { startIABExport(fps); });
      return;
    }
    case ExportHubFormat::iamf: {
      const QString layout = iamfLayout_;
      startExport(QStringLiteral("iamf"), QStringLiteral("export_iamf_job"), layout, cards_.iamf(jobSource(), layout));
      return;
    }
    case ExportHubFormat::bin:
      startExport(QStringLiteral("wav"), QStringLiteral("export_bin_job"), QStringLiteral("binaural"),
                  cards_.binaural(jobSource(), settings.binVia));
      return;
    case ExportHubFormat::video: startVideoExport(); return;
    case ExportHubFormat::ambi: {
      // One value serves both the name and the job, so order 2 proposes a name ending in
      // "_HOA2.wav" and renders order 2.
      const int order = settings.ambiOrder;
      startExport(QStringLiteral("wav"), QStringLiteral("export_ambi_job"), ambisonicsNameDetail(order),
                  cards_.ambisonics(jobSource(), order));
      return;
    }
    case ExportHubFormat::mch: {
      const QString layout = settings.mchLayout;
      startExport(QStringLiteral("wav"), QStringLiteral("export_mch_job"), layout,
                  cards_.multichannel(jobSource(), layout));
      return;
    }
  }
}

void ExportHubModel::startVideoExport() {
  const TALVENExportSettings settings = TALVENExportSettings::stored();
  TALVENVideoExport request;
  request.audio = settings.vidAudio;
  request.black = settings.vidBlack;
  request.via = settings.binVia;
  // With a black picture no file is asked for and the offset keeps its default value.
  if (!settings.vidBlack) {
    TALVENFilePanel panel;
    panel.message = talvenLocalized(QStringLiteral("exp_video_pick"));
    panel.nameFilters = {QStringLiteral("*.mov *.mp4 *.m4v *.MOV *.MP4 *.M4V")};
    const std::optional<QString> picture = talvenDialogs().chooseFileToOpen(panel);
    // Closing the picture panel ends the command here, before the save panel appears and before
    // any state has changed.
    if (!picture || picture->isEmpty()) return;
    request.picture = *picture;
    const double fps = edit_ ? edit_->fps() : 0;
    request.offsetSeconds = videoOffsetSeconds(settings.vidOffset.toStdString(), fps);
  }
  startExport(QStringLiteral("mp4"), QStringLiteral("export_video_job"), QString(), cards_.video(jobSource(), request));
}

void ExportHubModel::startADMExport() {
  startExport(QStringLiteral("wav"), QStringLiteral("export_adm_job"), QStringLiteral("ADM"), cards_.adm(jobSource()));
}

void ExportHubModel::startIABExport(int fps) {
  startExport(QStringLiteral("iab"), QStringLiteral("export_iab_job"), QString::number(fps) + QStringLiteral("fps"),
              cards_.iab(jobSource(), fps));
}

// Decides whether to ask the user before starting, by counting the project's tracks. The job
// itself counts again later, in the object channels of the finished scene, and folds or not by
// that count.
void ExportHubModel::checkObjectLimit(const QString& format, std::function<void()> start) {
  // 0 stands for no limit, so any format other than the two below starts at once.
  int limit = 0;
  if (format == QLatin1String("adm")) limit = kProfileObjectLimit;
  if (format == QLatin1String("iab")) limit = kIABObjectLimit;
  // The project's object tracks; bed and stage tracks have room of their own.
  const int64_t count = edit_ ? edit_->objectTrackCount() : 0;
  if (limit == 0 || count <= limit) {
    start();
    return;
  }
  reduceInfo_ = TALVENReduceInfo{count, limit, format};
  // The start is kept, not called; acceptReduction runs it and cancelReduction drops it.
  reduceGo_ = std::move(start);
  Q_EMIT reduceInfoChanged();
}

void ExportHubModel::acceptReduction() {
  // The stored start is taken out and the question cleared before go is called, so a second accept
  // while go is still running finds nothing to start.
  std::function<void()> go = std::exchange(reduceGo_, nullptr);
  reduceInfo_.reset();
  Q_EMIT reduceInfoChanged();
  if (go) go();
}

void ExportHubModel::cancelReduction() {
  reduceGo_ = nullptr;
  reduceInfo_.reset();
  Q_EMIT reduceInfoChanged();
}

void ExportHubModel::startExport(const QString& extension, const QString& titleKey, const QString& nameDetail,
                                 ExportJob job) {
  const QString title = edit_ ? QString::fromStdString(edit_->title()) : QString();
  TALVENFilePanel panel;
  panel.proposedName = exportFileName(title, nameDetail, extension);
  panel.message = talvenLocalizedFormat(QStringLiteral("panel_export_fmt"), {talvenLocalized(titleKey)});
  panel.defaultSuffix = extension;
  const std::optional<QString> destination = talvenDialogs().chooseFileToSave(panel);
  // Leaving the panel needs no cleaning up, because beginJob has not been called and no state has
  // changed yet.
  if (!destination || destination->isEmpty()) return;

  // The live paths go into the lanes first, so every format carries the motion the user hears.
  if (edit_ && edit_->context().livePaths) edit_->context().livePaths->bakeIntoProject(*edit_);
  // Has to come after the last early return, since the matching endJob is called in finishExport
  // and nowhere else.
  beginJob();
  // From here to the start time, what the previous run left behind is replaced, so an old failure
  // or progress value does not show beside the new job.
  setFailure(QString());
  setBusy(talvenLocalized(titleKey));
  setProg(0);
  setEta(QString());
  t0_ = std::chrono::steady_clock::now();
  // Makes the completion twice: once with this model and once with null, the second for an ending
  // in which no model is there to be updated.
  const auto finish = [](ExportHubModel* hub) {
    return [hub](const Outcome& outcome) { finishExport(hub, outcome); };
  };
  // The worker's lambda copies the job and its texts and does not capture this, so the work itself
  // does not depend on the model's lifetime.
  jobs_->runReporting<Outcome, JobReport>(
      [job = std::move(job), path = *destination, nameDetail, titleKey](const JobReporting& report) {
        JobStages stages(report, titleKey);
        return runExportJob(job, path, nameDetail, stages);
      },
      finish(this), [this](const JobReport& report) { applyReport(report); }, {{}, finish(nullptr)});
}

ExportHubModel::Outcome ExportHubModel::runExportJob(const ExportJob& job, const QString& destination,
                                                     const QString& nameDetail, JobStages& stages) {
  // A file the user chose to replace stays until the job has written its successor.
  Outcome outcome{false, TALVENJobOutput(destination), 0, QString()};
  outcome.ok = job(destination, stages);
  if (outcome.ok && takesPeakSafePass(destination, nameDetail)) {
    bool passOn = false;
    // The setting is read on the main thread after the job has written its file, separately from
    // the value that renderForPass used at the start.
    waitForMainThread([&passOn] { passOn = TALVENExportSettings::stored().peakSafe; });
    if (passOn && !holdsADMChunks(destination)) {
      stages.show(QStringLiteral("exp_peaksafe_job"));
      // gainDB stays 0 when the pass does not run, and finishExport logs nothing unless it is
      // below 0.
      outcome.gainDB = peakSafe(destination.toStdString(), kExportPeakCeilingDB);
    }
  }
  // A writer that failed says so in the log; the system says why the
  // destination could not be written, when that was the cause.
  if (!outcome.ok && !jobCancelRequested.load())
    outcome.refusal = QString::fromStdString(writeRefusal(destination.toStdString()));
  return outcome;
}

void ExportHubModel::finishExport(ExportHubModel* hub, const Outcome& outcome) {
  const QString& destination = outcome.output.path();
  // Clearing the text comes before the outcome is examined, so the hub accepts commands again
  // after success, failure and cancel alike.
  if (hub) hub->setBusy(QString());
  if (outcome.gainDB < 0)
    talvenLog(TALVENLogLevel::info, talvenLocalizedFormat(QStringLiteral("exp_peaksafe_done"),
                                                          {static_cast<double>(outcome.gainDB),
                                                           static_cast<double>(kExportPeakCeilingDB)})
                                        .toStdString());
  // Tested before the failure branch, so a job handled as aborted shows no failure line and
  // reveals no file.
  if (cleanUpAbortedJob(outcome.ok, outcome.output)) {
    endJob();
    return;
  }
  if (!outcome.ok) {
    const QString name = QFileInfo(destination).fileName();
    talvenLog(TALVENLogLevel::error, "Export fehlgeschlagen: " + name.toStdString());
    // The window that started the job says so: no dialog, a line of its own.
    if (hub)
      hub->setFailure(outcome.refusal.isEmpty()
                          ? talvenLocalizedFormat(QStringLiteral("exp_failed"), {name})
                          : talvenLocalizedFormat(QStringLiteral("exp_failed_why"), {name, outcome.refusal}));
  } else {
    revealInFinder(destination);
  }
  endJob();
}

void ExportHubModel::applyReport(const JobReport& report) {
  if (report.fraction) {
    // Must come before the remaining time is worked out, because etaText reads the prog_ set here.
    setProg(*report.fraction);
    if (report.remaining) setEta(etaText(t0_, prog_));
  }
  // An empty key leaves the current busy text in place, so a report can carry a fraction alone.
  if (!report.textKey.isEmpty()) setBusy(talvenLocalized(report.textKey));
}
