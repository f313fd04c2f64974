#pragma once
// The model behind the batch transform pane: the chosen sources (files or a
// folder tree), the output folder and the options; a run that transforms every
// source file one after another on one background task and publishes a result
// row per file with progress and counts; and the CSV report of the rows.
// Nothing of it is saved. Main thread only; the run's updates arrive there,
// and a model deleted meanwhile gets none.
#include "analysis/batch_run_model.h"
#include "export/transform_options.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <string>

class ToolJobs;

// One processed file of a run.
struct TfRow {
  int id = 0;    // position in the run, from 0
  QString name;  // the source's file name without its extension
  bool ok = false;
  float lufsIn = -70;
  float lufsOut = -70;
  float peakIn = -144;
  float gain = 0;
  int files = 0;               // outputs written
  QString note;                // the note when ok, else the error
  std::optional<QString> url;  // the first output

  friend bool operator==(const TfRow&, const TfRow&) = default;
};

// What a run works on: copies taken when it starts.
struct TransformRun {
  QString srcMode;
  QStringList srcFiles;
  std::optional<QString> srcFolder;
  QString outDir;
  TALVENTransformOpts opts;  // the preset already resolved
};

// Transforms every source file of the run one after another on the calling
// thread (a background task), telling each step through the events.
BatchRunOutcome runTransformBatch(const TransformRun& run, const BatchRunEvents<TfRow>& events);

class TransformHubModel : public BatchRunModel {
  Q_OBJECT

 public:
  explicit TransformHubModel(QObject* parent = nullptr);

  const TALVENTransformOpts& o() const { return o_; }
  const QString& presetID() const { return presetID_; }
  const QVector<TfRow>& rows() const { return rows_; }

  void setO(const TALVENTransformOpts& options);
  void setPresetID(const QString& id);

  // Begins a run on copies of the sources and options (nothing without an output folder).
  void start();
  // Writes "talven_transform_report.csv" (or the next free name) into the
  // output folder and shows it; a failed write is logged and shows nothing.
  // Nothing without an output folder or rows. Gives the path written, or none.
  std::optional<QString> writeReport();

 private:
  TALVENTransformOpts o_;
  QString presetID_;
  QVector<TfRow> rows_;
  ToolJobs* jobs_;
};

// The report's text: a header line and one line per row, names and notes in
// double quotes (quotes inside doubled), floats in their shortest round-trip
// form with at least one decimal.
std::string transformReportCSV(const QVector<TfRow>& rows);
