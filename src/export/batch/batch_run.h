#pragma once
// The batch export run: every project package in the given order written in
// each given format into one output folder, one job after another on the
// calling thread, one result row per job. Each project is opened into a
// temporary folder of its own, removed when its last format is done. The shared
// cancel flag is looked at before each project is opened and before and after
// each job; a cancelled job's partial file is deleted and every job not yet run
// gets a "cancelled" row, so the rows always number projects × formats.
#include "export/batch/batch_format.h"
#include "export/batch/batch_job.h"
#include "export/batch/batch_projects.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

// One row per job.
struct TALVENBatchResult {
  QUuid id;
  QString project;  // the package's file name without its extension
  QString format;   // the format's key
  bool ok = false;
  double seconds = 0;  // wall time of the job; 0 for a job that did not run
  QString note;
};

// What a run calls: each on the run's thread but onDone, which is called on the
// main thread. The job's progress may also come from the pool's threads.
struct TALVENBatchCallbacks {
  // The package opened into the temporary folder (which it makes), or none.
  std::function<std::optional<TALVENBatchProject>(const QString& package, const QString& tempFolder)> openProject =
      openBatchProject;
  std::function<void(double fraction)> onProgress;
  std::function<void(int job, int total, const QString& project, const QString& key)> onJobStart;
  std::function<void(std::vector<TALVENBatchResult> rows)> onDone;
  // One job; runBatchJob with the program's writers unless replaced.
  std::function<TALVENBatchJobResult(const TALVENBatchProject& project, const TALVENBatchFormat& format,
                                     const QString& outURL, bool peakSafeOn, const TALVENProgress& progress)>
      runJob;
};

// Runs the whole batch on the calling thread (never the main thread) and gives
// the rows; onDone is not called. Logs "Batch n/total: name → key ok|FEHLER
// (note)" after each job that ran.
std::vector<TALVENBatchResult> runBatchJobs(const QStringList& projects, const std::vector<TALVENBatchFormat>& formats,
                                            const QString& outputFolder, bool peakSafeOn,
                                            const TALVENBatchCallbacks& callbacks);

// runBatchJobs, then the rows handed to onDone on the main thread.
void runBatchExport(const QStringList& projects, const std::vector<TALVENBatchFormat>& formats,
                    const QString& outputFolder, bool peakSafeOn, const TALVENBatchCallbacks& callbacks);
