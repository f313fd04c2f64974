#pragma once
// The model part every batch pane shares: the sources (BatchSources) with their
// bindings and pickers, and the state of the run the pane shows: whether it
// runs, its progress, the files done of those collected, and the closing
// summary. The pane's own model adds its options, its rows and the run's work.
// Nothing of it is saved. Main thread only.
#include "analysis/batch_sources.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// What a batch run ends with: the files that passed of those collected.
struct BatchRunOutcome {
  int passed = 0;
  int total = 0;
};

// What a batch run tells while it works, on its own thread.
template <class Row>
struct BatchRunEvents {
  std::function<void(int total)> collected;
  // Every row so far, the index of the file just done and the fraction done.
  std::function<void(const QVector<Row>& rows, int index, float progress)> fileDone;
};

// One of those events as a value, for the hop to the main thread: the total
// collected, or else a file done.
template <class Row>
struct BatchRunReport {
  std::optional<int> total;
  QVector<Row> rows;
  int index = 0;
  float progress = 0;
};

// The events of a run that hands each one on as a report.
template <class Row>
BatchRunEvents<Row> reportingEvents(const std::function<void(const BatchRunReport<Row>&)>& report) {
  return {[report](int total) { report(BatchRunReport<Row>{total, {}, 0, 0}); },
          [report](const QVector<Row>& rows, int index, float progress) {
            report(BatchRunReport<Row>{std::nullopt, rows, index, progress});
          }};
}

class BatchRunModel : public QObject {
  Q_OBJECT

 public:
  const QString& srcMode() const { return sources_.mode; }  // "single", "stems" or "folder"
  const QStringList& srcFiles() const { return sources_.files; }
  const std::optional<QString>& srcFolder() const { return sources_.folder; }
  const std::optional<QString>& outDir() const { return sources_.outDir; }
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

  // In "folder" mode whether a folder is chosen, else whether files are.
  bool hasSource() const { return sources_.hasSource(); }
  // An output folder, no run under way, and a source: the run button's state.
  bool canRun() const { return sources_.outDir && !running_ && hasSource(); }
  // The folder's path, the single file's name, "N files", or "convh_src_none".
  QString sourceText() const { return sources_.text(); }

  // Open panels through the installed dialogs; a cancelled panel changes nothing.
  void pickFiles();  // several only in "stems"; replaces the files, clears the folder
  void pickFolder();  // the source folder; clears the files
  void pickOutput();

 Q_SIGNALS:
  // Any field changed.
  void changed();
  // The run's fraction done after each file.
  void progressChanged(float progress);
  // The run's counts: 0/0 at its start, 0/total once the sources are
  // collected, then done/total after each file. The job bar's "done/total".
  void runProgress(int done, int total);

 protected:
  explicit BatchRunModel(QObject* parent) : QObject(parent) {}

  BatchSources& sources() { return sources_; }
  // A run under way from nothing done; the pane's rows are cleared by the pane.
  void beginRun();
  void setTotal(int total);
  // After the file at index: the fraction of the run done.
  void fileDone(int index, float progress);
  // The run over: its summary "n of total files done".
  void finishRun(const BatchRunOutcome& outcome);
  // A report of the run, on the main thread: the total, or the rows so far
  // into the pane's `rows` and the file done.
  template <class Row>
  void applyReport(const BatchRunReport<Row>& report, QVector<Row>& rows) {
    if (report.total) {
      setTotal(*report.total);
      return;
    }
    rows = report.rows;
    fileDone(report.index, report.progress);
  }

 private:
  BatchSources sources_;
  bool running_ = false;
  float progress_ = 0;
  int doneCount_ = 0;
  int totalCount_ = 0;
  QString summary_;
};
