#pragma once
// The model behind the batch transform pane: the chosen sources (files or a
// folder tree), the output folder and the options; a run that transforms every
// source file one after another on one background task and publishes a result
// row per file with progress and counts; and the CSV report of the rows.
// Nothing of it is saved. Main thread only; the run's updates arrive there,
// and a model deleted meanwhile gets none.
#include "analysis/batch_sources.h"
#include "export/transform_options.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <string>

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

class TransformHubModel : public QObject {
  Q_OBJECT

 public:
  explicit TransformHubModel(QObject* parent = nullptr);

  const QString& srcMode() const { return sources_.mode; }
  const QStringList& srcFiles() const { return sources_.files; }
  const std::optional<QString>& srcFolder() const { return sources_.folder; }
  const std::optional<QString>& outDir() const { return sources_.outDir; }
  const TALVENTransformOpts& o() const { return o_; }
  const QString& presetID() const { return presetID_; }
  const QVector<TfRow>& rows() const { return rows_; }
  bool running() const { return running_; }
  float progress() const { return progress_; }
  int doneCount() const { return doneCount_; }
  int totalCount() const { return totalCount_; }
  const QString& summary() const { return summary_; }

  void setSrcMode(const QString& mode);
  void setSrcFiles(const QStringList& files);
  void setSrcFolder(const std::optional<QString>& folder);
  void setOutDir(const std::optional<QString>& folder);
  void setO(const TALVENTransformOpts& options);
  void setPresetID(const QString& id);

  // In "folder" mode whether a folder is chosen, else whether files are.
  bool hasSources() const;
  // An output folder, no run under way, and sources.
  bool canRun() const;
  // The text beside the source button.
  QString sourceSummary() const;

  // Open panels through the installed dialogs; a cancelled panel changes nothing.
  void pickFiles();  // several only in "stems"; replaces the files, clears the folder
  void pickFolder();
  void pickOutput();
  // Begins a run on copies of the sources and options (nothing without an output folder).
  void start();
  // The loop of one run on a background thread; every update goes to the
  // model on the main thread, when it still exists.
  static void runBatch(const TransformRun& run, QPointer<TransformHubModel> model);
  // Writes "talven_transform_report.csv" (or the next free name) into the
  // output folder and shows it; a failed write is logged and shows nothing.
  // Nothing without an output folder or rows. Gives the path written, or none.
  std::optional<QString> writeReport();

 Q_SIGNALS:
  // Any property changed.
  void changed();
  // The run's progress, each value in turn.
  void progressChanged(float progress);

 private:
  BatchSources sources_;
  TALVENTransformOpts o_;
  QString presetID_;
  QVector<TfRow> rows_;
  bool running_ = false;
  float progress_ = 0;
  int doneCount_ = 0;
  int totalCount_ = 0;
  QString summary_;
};

// The report's text: a header line and one line per row, names and notes in
// double quotes (quotes inside doubled), floats in their shortest round-trip
// form with at least one decimal.
std::string transformReportCSV(const QVector<TfRow>& rows);
