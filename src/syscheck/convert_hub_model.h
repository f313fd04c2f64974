#pragma once
// The model behind the "convert" pane: the chosen sources (one file, a set of
// stems or a folder tree), the output folder, the target rate, sample format
// and dither; a run that turns every source into a WAV file in the output
// folder on one background task and publishes a row per file with progress,
// counts and a closing summary. Nothing of it is saved. Main thread only; the
// run's updates arrive there and reach only the model that started it, while
// it lives and the run is its newest.
#include "analysis/batch_run_model.h"
#include "syscheck/convert_batch.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ToolJobs;

class ConvertHubModel : public BatchRunModel {
  Q_OBJECT

 public:
  explicit ConvertHubModel(QObject* parent = nullptr);

  double targetRate() const { return targetRate_; }  // Hz
  const QString& targetFmt() const { return targetFmt_; }  // id of a ConvFormat
  const QString& dither() const { return dither_; }        // "tpdf" or "off"
  const QVector<ConvBatchRow>& rows() const { return rows_; }

  // The pane's bindings; each emits changed().
  void setTargetRate(double hz);
  void setTargetFmt(const QString& id);
  void setDither(const QString& mode);

  // The row of ConvFormat::all named by targetFmt, "24" when none is.
  const ConvFormat& selectedFormat() const;
  // The output folder's path, or "convh_out_none".
  QString outputText() const;
  int okCount() const;
  int failCount() const;
  int copiedCount() const;  // rows that passed as byte copies
  double totalMs() const;   // every row's ms, failed rows included

  // Dropped paths (sorted by file name): one folder → "folder"; else the
  // convertible files → "single" (one) or "stems" (several), the folder
  // cleared; no convertible file → nothing changes.
  void acceptDrop(const QStringList& paths);
  // Begins a run on copies of the settings; nothing without an output folder.
  void startRun();

 private:
  double targetRate_ = 48000;
  QString targetFmt_ = QStringLiteral("24");
  QString dither_ = QStringLiteral("tpdf");
  QVector<ConvBatchRow> rows_;
  ToolJobs* jobs_;  // the run; reports of an older one are dropped
};
