#pragma once
// The batch export window's state without its widgets: the input folder with
// the packages found in it, the output folder, the picked formats, and one run
// at a time on the background pool whose job number, progress and rows come
// back here. Nothing of it is stored; peak-safe is the export hub's user
// default. Main thread; a run's updates carry the run token they were started
// with, and a model deleted meanwhile gets none (the run still ends cleanly).
#include "export/batch/batch_run.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ToolJobs;

class BatchExportModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)
  Q_PROPERTY(double prog READ prog NOTIFY progChanged)
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)
  Q_PROPERTY(int jobCount READ jobCount NOTIFY inputsChanged)

 public:
  explicit BatchExportModel(QObject* parent = nullptr);

  const std::optional<QString>& inDir() const { return inDir_; }
  const std::optional<QString>& outDir() const { return outDir_; }
  const QStringList& projects() const { return projects_; }
  bool isPicked(const QString& key) const { return picked_.contains(key); }
  // The picked rows of the format table, in table order.
  std::vector<TALVENBatchFormat> pickedFormats() const;
  // The export hub's "exportPeakSafe", read each time.
  bool peakSafe() const;
  bool running() const { return running_; }
  double prog() const { return prog_; }
  const QString& status() const { return status_; }
  const std::vector<TALVENBatchResult>& results() const { return results_; }
  // Projects × picked formats.
  int jobCount() const;
  // A run may start: not running, projects, formats and an output folder.
  bool canRun() const;

  // Folder panels; a cancelled panel changes nothing. A new input folder lists
  // its packages and drops the rows of the last run.
  void pickInputFolder();
  void pickOutputFolder();
  // The format's toggle: picks or drops the key.
  void setPicked(const QString& key, bool on);

  // Starts a run over the projects in the picked formats when there are both
  // and an output folder; ignored while a run goes.
  void startRun();
  // The run's callbacks, on the main thread: the fraction done, the job that
  // starts, and the rows at the end (the output folder is then revealed).
  void showProgress(double fraction);
  void showJobStatus(int job, int total, const QString& project, const QString& key);
  void finishRun(std::vector<TALVENBatchResult> rows);

  // The report of the rows, through the save panel.
  void saveReport() const;

  // How runs open projects and run jobs: the program's own unless replaced
  // (only openProject and runJob are taken).
  void setJobs(TALVENBatchCallbacks jobs) { jobs_ = std::move(jobs); }

 Q_SIGNALS:
  // The folders, the projects or the picked formats changed.
  void inputsChanged();
  void runningChanged(bool running);
  void progChanged(double prog);
  void statusChanged(const QString& status);
  void resultsChanged();

 private:
  void setRunning(bool running);
  void setProg(double prog);
  void setStatus(const QString& status);
  void setResults(std::vector<TALVENBatchResult> rows);

  std::optional<QString> inDir_;
  std::optional<QString> outDir_;
  QStringList projects_;
  QSet<QString> picked_{QStringLiteral("adm"), QStringLiteral("iamf"), QStringLiteral("bin")};
  bool running_ = false;
  double prog_ = 0;
  QString status_;
  std::vector<TALVENBatchResult> results_;
  TALVENBatchCallbacks jobs_;
  ToolJobs* runner_;  // the latest run; reports of an older one are dropped
};
