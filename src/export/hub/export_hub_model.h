#pragma once
// The export hub's machinery without its window: the one command entry of the
// cards and settings sheets, the object-limit check, the save panel with its
// proposed name, the busy state, one background job at a time with its
// progress and remaining time, the peak-safe pass over WAVE results and the
// job's end (reveal, failure line, clean-up after a cancel). The window state
// lives here and starts afresh with each model; the export settings are user
// defaults. Main thread; a job's updates reach the model there, and a model
// deleted meanwhile gets none (the job still ends cleanly).
#include "app/job_stages.h"
#include "app/tool_jobs.h"
#include "core/jobs.h"
#include "export/hub/export_hub_command.h"
#include "export/hub/export_job.h"
#include "export/hub/export_settings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class EditProject;

// The pending object-limit question: the project's object tracks, the format's
// budget and the format ("adm" or "iab").
struct TALVENReduceInfo {
  int64_t count = 0;
  int budget = 0;
  QString fmt;
  friend bool operator==(const TALVENReduceInfo&, const TALVENReduceInfo&) = default;
};

class ExportHubModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(double prog READ prog NOTIFY progChanged)
  Q_PROPERTY(QString eta READ eta NOTIFY etaChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
  Q_PROPERTY(QString sheetKind READ sheetKind WRITE setSheetKind NOTIFY sheetKindChanged)
  Q_PROPERTY(QString iamfLayout READ iamfLayout WRITE setIamfLayout NOTIFY iamfLayoutChanged)
  Q_PROPERTY(QString iamfLoud READ iamfLoud WRITE setIamfLoud NOTIFY iamfLoudChanged)
  Q_PROPERTY(QString tlvdCodec READ tlvdCodec WRITE setTlvdCodec NOTIFY tlvdCodecChanged)

 public:
  // jobs: the writers and the cards' jobs the hub runs, the program's from
  // the composition root.
  ExportHubModel(EditProject& edit, ExportHubJobs jobs, QObject* parent = nullptr);

  const QString& busy() const { return busy_; }
  double prog() const { return prog_; }
  const QString& eta() const { return eta_; }
  // Why the last job failed, in the user's words with the system's reason
  // where it gives one; empty while a job runs and after one that succeeded.
  const QString& failure() const { return failure_; }
  std::chrono::steady_clock::time_point t0() const { return t0_; }
  const QString& sheetKind() const { return sheetKind_; }
  const QString& iamfLayout() const { return iamfLayout_; }
  const QString& iamfLoud() const { return iamfLoud_; }
  const QString& tlvdCodec() const { return tlvdCodec_; }
  const std::optional<TALVENReduceInfo>& reduceInfo() const { return reduceInfo_; }
  bool hasReduceGo() const { return static_cast<bool>(reduceGo_); }
  const std::optional<QString>& focusedCard() const { return focusedCard_; }

  void setSheetKind(const QString& kind);
  void setIamfLayout(const QString& layout);
  void setIamfLoud(const QString& target);
  void setTlvdCodec(const QString& codec);
  void setFocusedCard(const std::optional<QString>& card);

  // The settings sheet's two ends: cancel clears the kind; export reads the
  // kind, clears it and runs the kind's job command ("IAB" → "IAB_GO").
  void closeSheet() { setSheetKind(QString()); }
  void confirmSheet();

  // The export settings as stored; a change is written to the user defaults.
  TALVENExportSettings settings() const { return TALVENExportSettings::stored(); }
  void setSettings(const TALVENExportSettings& settings);

  // The project the jobs export; null once it is gone.
  EditProject* edit() const;
  // The writers the jobs call; those the hub was given unless a test replaces them.
  const ExportHubWriters& writers() const { return cards_.writers; }
  void setWriters(ExportHubWriters writers) { cards_.writers = std::move(writers); }
  // What the jobs work from: the project, the writers, and this hub's window
  // state while the hub lives.
  TALVENExportJobSource jobSource();

  // The one entry of the cards, sheets and confirmations, read as an export
  // command; a text that is none does nothing. Ignored while busy.
  void runCommand(const QString& text);
  // Runs start at once when the project's object tracks fit the format's
  // budget (118 "adm", 128 "iab", none otherwise); else parks it behind the question.
  void checkObjectLimit(const QString& format, std::function<void()> start);
  // The object-limit question answered: accepted runs the parked start once, cancelled drops it.
  void acceptReduction();
  void cancelReduction();
  // The save panel, then (when confirmed) the job on the background pool
  // through the job runner; its reports arrive in the order it sent them and
  // none is waited for.
  void startExport(const QString& extension, const QString& titleKey, const QString& nameDetail, ExportJob job);

 Q_SIGNALS:
  void busyChanged(const QString& busy);
  void progChanged(double prog);
  void etaChanged(const QString& eta);
  void failureChanged(const QString& failure);
  void sheetKindChanged(const QString& kind);
  void iamfLayoutChanged(const QString& layout);
  void iamfLoudChanged(const QString& target);
  void tlvdCodecChanged(const QString& codec);
  void reduceInfoChanged();
  void focusedCardChanged();
  void settingsChanged();

 private:
  // A format's export with its settings: the save panel, then the job.
  void runExport(ExportHubFormat format);
  void startVideoExport();
  void startADMExport();
  void startIABExport(int fps);
  void setBusy(const QString& busy);
  void setProg(double prog);
  void setEta(const QString& eta);
  void setFailure(const QString& failure);
  // A report of the running job: the bar, the remaining time, the text.
  void applyReport(const JobReport& report);
  // How a job ended, as the background step found it.
  struct Outcome {
    bool ok = false;
    TALVENJobOutput output;  // the destination as the job found it
    float gainDB = 0;        // the peak-safe pass's gain
    QString refusal;         // the system's reason the destination could not be written
  };
  // The background step: the job, then the peak-safe pass.
  static Outcome runExportJob(const ExportJob& job, const QString& destination, const QString& nameDetail,
                              JobStages& stages);
  // The end of a job, on the main thread: busy cleared (when the model still
  // exists), the pass's line, the clean-up of a cancelled job, the failure line
  // and text (with the system's reason why the destination could not be
  // written, when it gives one) or the reveal, and the job's end.
  static void finishExport(ExportHubModel* hub, const Outcome& outcome);

  QPointer<EditProject> edit_;
  ExportHubJobs cards_;  // the writers and the cards' jobs
  QString busy_;
  double prog_ = 0;
  QString eta_;
  QString failure_;
  std::chrono::steady_clock::time_point t0_ = std::chrono::steady_clock::now();
  QString sheetKind_;
  QString iamfLayout_ = QStringLiteral("7.1.4");
  QString iamfLoud_ = QStringLiteral("youtube");
  QString tlvdCodec_ = QStringLiteral("opus");
  std::optional<TALVENReduceInfo> reduceInfo_;
  std::function<void()> reduceGo_;
  std::optional<QString> focusedCard_;
  ToolJobs* jobs_;
};
