#pragma once
// The export hub's machinery without its window: the one command entry of the
// cards and settings sheets, the object-limit check, the save panel with its
// proposed name, the busy state, one background job at a time with its
// progress and remaining time, the peak-safe pass over WAVE results and the
// job's end (reveal, failure line, clean-up after a cancel). The window state
// lives here and starts afresh with each model; the export settings are user
// defaults. Main thread; a job's updates reach the model there, and a model
// deleted meanwhile gets none (the job still ends cleanly).
#include "core/jobs.h"
#include "export/hub/export_hub_jobs.h"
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
  // The progress mappings of the jobs: how a reported value sets the state.
  enum class Mapping {
    plain,                  // prog = value, with the remaining time
    reduction,              // prog = 0.3 × value, busy shows "red_working"
    title,                  // busy shows the job's title again
    writingAfterReduction,  // prog = 0.3 + 0.7 × value, with the remaining time
    // The video job with a WAV sound: the render, the black picture, the mux.
    videoSound,       // prog = 0.5 × value, with the remaining time
    videoBlackStart,  // busy shows "export_video_black"
    videoBlack,       // prog = 0.5 + 0.15 × value
    videoMux,         // prog = 0.65 + 0.35 × value, with the remaining time
    // The video job with an IAMF sound: the IAMF file, the black picture, the mux.
    videoIAMF,            // prog = 0.6 × value, with the remaining time
    videoIAMFBlackStart,  // busy shows "export_video_black", prog = 0.6
    videoIAMFBlack,       // prog = 0.6 + 0.15 × value
    videoIAMFMux,         // prog = 0.8
  };

  explicit ExportHubModel(EditProject& edit, QObject* parent = nullptr);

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
  // The writers the jobs call; the program's own unless a test replaces them.
  const ExportHubWriters& writers() const { return writers_; }
  void setWriters(ExportHubWriters writers) { writers_ = std::move(writers); }

  // The one entry of the cards, sheets and confirmations. Ignored while busy.
  void runCommand(const QString& command);
  // Runs start at once when the project's object tracks fit the format's
  // budget (118 "adm", 128 "iab", none otherwise); else parks it behind the question.
  void checkObjectLimit(const QString& format, std::function<void()> start);
  // The object-limit question answered: accepted runs the parked start once, cancelled drops it.
  void acceptReduction();
  void cancelReduction();
  // The save panel, then (when confirmed) the job on the background pool.
  void startExport(const QString& extension, const QString& titleKey, const QString& nameDetail, ExportJob job);

  // From a job's thread: the reported value, set on the main thread through the
  // mapping. Hops arrive in the order they were sent; none is waited for.
  static void postProgress(const QPointer<ExportHubModel>& hub, Mapping mapping, double value = 0);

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
  void startVideoExport();
  void startADMExport();
  void startIABExport(int fps);
  void setBusy(const QString& busy);
  void setProg(double prog);
  void setEta(const QString& eta);
  void setFailure(const QString& failure);
  void applyProgress(Mapping mapping, double value);
  // The background step: the job, then the peak-safe pass, then the end on the main thread.
  static void runExportJob(QPointer<ExportHubModel> hub, ExportJob job, QString destination, QString nameDetail);
  // The end of a job, on the main thread: busy cleared (when the model still
  // exists), the pass's line, the clean-up of a cancelled job, the failure line
  // and text (with the system's reason why the destination could not be
  // written, when it gives one) or the reveal, and the job's end. `output` is
  // the destination as the job found it.
  static void finishExport(const QPointer<ExportHubModel>& hub, bool ok, const TALVENJobOutput& output, float gainDB,
                           const QString& refusal);

  QPointer<EditProject> edit_;
  ExportHubWriters writers_;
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
  QString jobTitleKey_;  // the running job's title, for the title mapping
};
