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
#include "formats/render/eta_text.h"
#include "formats/video/video_offset.h"
#include "platform/dispatch.h"
#include "platform/write_refusal.h"
#include "project/edit_project.h"
#include "project/live_paths.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

namespace {

// The share of an ADM or IAB job's progress that the object reduction takes.
constexpr double kReductionShare = 0.3;
// Where the video job's steps end: the sound as WAV, its black picture; the
// sound as IAMF, its black picture, the start of its mux.
constexpr double kVideoSoundEnd = 0.5;
constexpr double kVideoBlackEnd = 0.65;
constexpr double kVideoIAMFEnd = 0.6;
constexpr double kVideoIAMFBlackEnd = 0.75;
constexpr double kVideoIAMFMux = 0.8;

const QString kMailSubject = QStringLiteral("TALVEN Studio: export format wish");

}  // namespace

ExportHubModel::ExportHubModel(EditProject& edit, QObject* parent)
    : QObject(parent), edit_(&edit), writers_(ExportHubWriters::program()) {}

EditProject* ExportHubModel::edit() const { return edit_; }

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

void ExportHubModel::setSettings(const TALVENExportSettings& settings) {
  if (!settings.store()) talvenLog(TALVENLogLevel::error, "Export-Einstellungen nicht gespeichert");
  Q_EMIT settingsChanged();
}

void ExportHubModel::confirmSheet() {
  const QString kind = sheetKind_;
  setSheetKind(QString());
  runCommand(kind + QStringLiteral("_GO"));
}

void ExportHubModel::setBusy(const QString& busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT busyChanged(busy_);
}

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

void ExportHubModel::runCommand(const QString& command) {
  if (!busy_.isEmpty()) return;
  static const QStringList cards = {"TLVD", "ADM", "IAB", "IAMF", "BIN", "VIDEO", "AMBI", "MCH"};
  if (cards.contains(command)) {
    setSheetKind(command);
    return;
  }
  if (command == QLatin1String("MAIL")) {
    QUrl mail(maker::kMailURL);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), kMailSubject);
    mail.setQuery(query);
    openURLHook(mail);
    return;
  }
  const TALVENExportSettings settings = TALVENExportSettings::stored();
  if (command == QLatin1String("TLV")) {
    startExport(QStringLiteral("tlv"), QStringLiteral("export_tlv_job"), QString(), packageJob(*this));
  } else if (command == QLatin1String("TLVD_GO")) {
    startExport(QStringLiteral("tlvd"), QStringLiteral("export_tlvd_job"), QString(), deliveryJob(*this));
  } else if (command == QLatin1String("ADM_GO")) {
    checkObjectLimit(QStringLiteral("adm"), [this] { startADMExport(); });
  } else if (command == QLatin1String("IAB_GO")) {
    const int fps = settings.iabFPS;
    checkObjectLimit(QStringLiteral("iab"), [this, fps] { startIABExport(fps); });
  } else if (command == QLatin1String("IAMF_GO")) {
    const QString layout = iamfLayout_;
    startExport(QStringLiteral("iamf"), QStringLiteral("export_iamf_job"), layout, iamfJob(*this, layout));
  } else if (command == QLatin1String("BIN_GO")) {
    startExport(QStringLiteral("wav"), QStringLiteral("export_bin_job"), QStringLiteral("binaural"),
                binauralJob(*this, settings.binVia));
  } else if (command == QLatin1String("VIDEO_GO")) {
    startVideoExport();
  } else if (command == QLatin1String("AMBI_GO")) {
    const int order = settings.ambiOrder;
    startExport(QStringLiteral("wav"), QStringLiteral("export_ambi_job"), ambisonicsNameDetail(order),
                ambisonicsJob(*this, order));
  } else if (command == QLatin1String("MCH_GO")) {
    const QString layout = settings.mchLayout;
    startExport(QStringLiteral("wav"), QStringLiteral("export_mch_job"), layout, multichannelJob(*this, layout));
  }
}

void ExportHubModel::startVideoExport() {
  const TALVENExportSettings settings = TALVENExportSettings::stored();
  TALVENVideoExport request;
  request.audio = settings.vidAudio;
  request.black = settings.vidBlack;
  request.via = settings.binVia;
  if (!settings.vidBlack) {
    TALVENFilePanel panel;
    panel.message = talvenLocalized(QStringLiteral("exp_video_pick"));
    panel.nameFilters = {QStringLiteral("*.mov *.mp4 *.m4v *.MOV *.MP4 *.M4V")};
    const std::optional<QString> picture = talvenDialogs().chooseFileToOpen(panel);
    if (!picture || picture->isEmpty()) return;
    request.picture = *picture;
    const double fps = edit_ ? edit_->fps() : 0;
    request.offsetSeconds = videoOffsetSeconds(settings.vidOffset.toStdString(), fps);
  }
  startExport(QStringLiteral("mp4"), QStringLiteral("export_video_job"), QString(), videoJob(*this, request));
}

void ExportHubModel::startADMExport() {
  startExport(QStringLiteral("wav"), QStringLiteral("export_adm_job"), QStringLiteral("ADM"), admJob(*this));
}

void ExportHubModel::startIABExport(int fps) {
  startExport(QStringLiteral("iab"), QStringLiteral("export_iab_job"), QString::number(fps) + QStringLiteral("fps"),
              iabJob(*this, fps));
}

void ExportHubModel::checkObjectLimit(const QString& format, std::function<void()> start) {
  int limit = 0;
  if (format == QLatin1String("adm")) limit = kADMObjectBudget;
  if (format == QLatin1String("iab")) limit = kIABObjectLimit;
  // The project's object tracks; bed and stage tracks have room of their own.
  const int64_t count = edit_ ? edit_->objectTrackCount() : 0;
  if (limit == 0 || count <= limit) {
    start();
    return;
  }
  reduceInfo_ = TALVENReduceInfo{count, limit, format};
  reduceGo_ = std::move(start);
  Q_EMIT reduceInfoChanged();
}

void ExportHubModel::acceptReduction() {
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
  if (!destination || destination->isEmpty()) return;

  // The live paths go into the lanes first, so every format carries the motion the user hears.
  if (edit_ && edit_->context().livePaths) edit_->context().livePaths->bakeIntoProject(*edit_);
  beginJob();
  setFailure(QString());
  jobTitleKey_ = titleKey;
  setBusy(talvenLocalized(titleKey));
  setProg(0);
  setEta(QString());
  t0_ = std::chrono::steady_clock::now();
  dispatchGlobal([hub = QPointer<ExportHubModel>(this), job = std::move(job), path = *destination, nameDetail] {
    runExportJob(hub, job, path, nameDetail);
  });
}

void ExportHubModel::runExportJob(QPointer<ExportHubModel> hub, ExportJob job, QString destination,
                                  QString nameDetail) {
  // A file the user chose to replace stays until the job has written its successor.
  const TALVENJobOutput output(destination);
  const bool ok = job(destination);
  float gainDB = 0;
  if (ok && takesPeakSafePass(destination, nameDetail)) {
    bool passOn = false;
    waitForMainThread([&passOn] { passOn = TALVENExportSettings::stored().peakSafe; });
    if (passOn && !holdsADMChunks(destination)) {
      dispatchMain([hub] {
        if (hub) hub->setBusy(talvenLocalized(QStringLiteral("exp_peaksafe_job")));
      });
      gainDB = peakSafe(destination.toStdString(), kExportPeakCeilingDB);
    }
  }
  // A writer that failed says so in the log; the system says why the
  // destination could not be written, when that was the cause.
  const QString refusal =
      ok || jobCancelRequested.load() ? QString() : QString::fromStdString(writeRefusal(destination.toStdString()));
  dispatchMain([hub, ok, output, gainDB, refusal] { finishExport(hub, ok, output, gainDB, refusal); });
}

void ExportHubModel::finishExport(const QPointer<ExportHubModel>& hub, bool ok, const TALVENJobOutput& output,
                                  float gainDB, const QString& refusal) {
  const QString& destination = output.path();
  if (hub) hub->setBusy(QString());
  if (gainDB < 0)
    talvenLog(TALVENLogLevel::info, talvenLocalizedFormat(QStringLiteral("exp_peaksafe_done"),
                                                          {static_cast<double>(gainDB),
                                                           static_cast<double>(kExportPeakCeilingDB)})
                                        .toStdString());
  if (cleanUpAbortedJob(ok, output)) {
    endJob();
    return;
  }
  if (!ok) {
    const QString name = QFileInfo(destination).fileName();
    talvenLog(TALVENLogLevel::error, "Export fehlgeschlagen: " + name.toStdString());
    // The window that started the job says so: no dialog, a line of its own.
    if (hub)
      hub->setFailure(refusal.isEmpty() ? talvenLocalizedFormat(QStringLiteral("exp_failed"), {name})
                                        : talvenLocalizedFormat(QStringLiteral("exp_failed_why"), {name, refusal}));
  } else {
    revealInFinder(destination);
  }
  endJob();
}

void ExportHubModel::postProgress(const QPointer<ExportHubModel>& hub, Mapping mapping, double value) {
  dispatchMain([hub, mapping, value] {
    if (hub) hub->applyProgress(mapping, value);
  });
}

void ExportHubModel::applyProgress(Mapping mapping, double value) {
  switch (mapping) {
    case Mapping::plain:
      setProg(value);
      setEta(etaText(t0_, prog_));
      break;
    case Mapping::reduction:
      setProg(kReductionShare * value);
      setBusy(talvenLocalized(QStringLiteral("red_working")));
      break;
    case Mapping::title:
      setBusy(talvenLocalized(jobTitleKey_));
      break;
    case Mapping::writingAfterReduction:
      setProg(kReductionShare + (1.0 - kReductionShare) * value);
      setEta(etaText(t0_, prog_));
      break;
    case Mapping::videoSound:
      setProg(kVideoSoundEnd * value);
      setEta(etaText(t0_, prog_));
      break;
    case Mapping::videoBlackStart:
      setBusy(talvenLocalized(QStringLiteral("export_video_black")));
      break;
    case Mapping::videoBlack:
      setProg(kVideoSoundEnd + (kVideoBlackEnd - kVideoSoundEnd) * value);
      break;
    case Mapping::videoMux:
      setProg(kVideoBlackEnd + (1.0 - kVideoBlackEnd) * value);
      setEta(etaText(t0_, prog_));
      break;
    case Mapping::videoIAMF:
      setProg(kVideoIAMFEnd * value);
      setEta(etaText(t0_, prog_));
      break;
    case Mapping::videoIAMFBlackStart:
      setBusy(talvenLocalized(QStringLiteral("export_video_black")));
      setProg(kVideoIAMFEnd);
      break;
    case Mapping::videoIAMFBlack:
      setProg(kVideoIAMFEnd + (kVideoIAMFBlackEnd - kVideoIAMFEnd) * value);
      break;
    case Mapping::videoIAMFMux:
      setProg(kVideoIAMFMux);
      break;
  }
}
