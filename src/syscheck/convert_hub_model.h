#pragma once
// The model behind the "convert" pane: the chosen sources (one file, a set of
// stems or a folder tree), the output folder, the target rate, sample format
// and dither; a run that turns every source into a WAV file in the output
// folder on one background task and publishes a row per file with progress,
// counts and a closing summary. Nothing of it is saved. Main thread only; the
// run's updates arrive there and reach only the model that started it, while
// it lives and the run is its newest.
#include "analysis/batch_sources.h"
#include "syscheck/convert_batch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <optional>

class ConvertHubModel : public QObject {
  Q_OBJECT

 public:
  explicit ConvertHubModel(QObject* parent = nullptr);

  const QString& srcMode() const { return sources_.mode; }  // "single", "stems" or "folder"
  const QStringList& srcFiles() const { return sources_.files; }
  const std::optional<QString>& srcFolder() const { return sources_.folder; }
  const std::optional<QString>& outDir() const { return sources_.outDir; }
  double targetRate() const { return targetRate_; }  // Hz
  const QString& targetFmt() const { return targetFmt_; }  // id of a ConvFormat
  const QString& dither() const { return dither_; }        // "tpdf" or "off"
  const QVector<ConvBatchRow>& rows() const { return rows_; }
  bool running() const { return running_; }
  float progress() const { return progress_; }  // 0 … 1
  int doneCount() const { return doneCount_; }
  int totalCount() const { return totalCount_; }
  const QString& summary() const { return summary_; }

  // The pane's bindings; each emits changed(). Setting the mode keeps the
  // sources: emptying them on the user's choice of mode is the pane's call.
  void setSrcMode(const QString& mode);
  void setSrcFiles(const QStringList& files);
  void setSrcFolder(const std::optional<QString>& folder);
  void setOutDir(const std::optional<QString>& folder);
  void setTargetRate(double hz);
  void setTargetFmt(const QString& id);
  void setDither(const QString& mode);

  // The row of ConvFormat::all named by targetFmt, "24" when none is.
  const ConvFormat& selectedFormat() const;
  // In "folder" mode whether a folder is chosen, else whether files are.
  bool hasSource() const;
  // An output folder, no run under way, and a source: the run button's state.
  bool canRun() const;
  // The folder's path, the single file's name, "N files", or "convh_src_none".
  QString sourceText() const;
  // The output folder's path, or "convh_out_none".
  QString outputText() const;
  int okCount() const;
  int failCount() const;
  int copiedCount() const;  // rows that passed as byte copies
  double totalMs() const;   // every row's ms, failed rows included

  // Open panels through the installed dialogs; a cancelled panel changes nothing.
  void pickSources();  // files; several only in "stems"; clears the folder, keeps the mode
  void pickFolder();   // the source folder; clears the files
  void pickOutput();
  // Dropped paths (sorted by file name): one folder → "folder"; else the
  // convertible files → "single" (one) or "stems" (several), the folder
  // cleared; no convertible file → nothing changes.
  void acceptDrop(const QStringList& paths);
  // Begins a run on copies of the settings; nothing without an output folder.
  void startRun();

  // The work of one run on a background thread; every update goes to the
  // model on the main thread while it lives and token is its newest run.
  static void runBatch(const ConvBatchSettings& settings, QPointer<ConvertHubModel> model, uint64_t token);

 Q_SIGNALS:
  // Any field changed.
  void changed();
  // The run's counts: 0/0 at its start, 0/total once the sources are
  // collected, then done/total after each file. The job bar's "done/total".
  void runProgress(int done, int total);

 private:
  bool current(uint64_t token) const { return token == runToken_; }
  void setTotal(uint64_t token, int total);
  void publishRows(uint64_t token, const QVector<ConvBatchRow>& rows, int index, float progress);
  void finishRun(uint64_t token, int passed, int total);

  BatchSources sources_;
  double targetRate_ = 48000;
  QString targetFmt_ = QStringLiteral("24");
  QString dither_ = QStringLiteral("tpdf");
  QVector<ConvBatchRow> rows_;
  bool running_ = false;
  float progress_ = 0;
  int doneCount_ = 0;
  int totalCount_ = 0;
  QString summary_;
  uint64_t runToken_ = 0;  // raised by each start
};
