/*
 * Works through the projects one after another on the calling thread: a package is opened once,
 * written in each format, then closed and its temporary folder deleted. Each pair of project and
 * format yields one row, also when the project did not open or the run was cancelled, so there are
 * as many rows as the total. Opening comes in through the callbacks, and so can the job itself;
 * start and progress are reported on the run's thread, while the final rows are handed over on the
 * main one.
 */
#include "export/batch/batch_run.h"

#include "core/folders.h"
#include "core/jobs.h"
#include "core/log.h"
#include "platform/dispatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

// The output file of a project's job: "<folder>/<name>_<KEY>.<ext>".
QString batchOutputPath(const QString& outputFolder, const QString& name, const TALVENBatchFormat& format) {
  // The key keeps apart formats that share an extension: a project "Mix" gives "Mix_ADM.wav" and
  // "Mix_STEREO.wav".
  return QDir(outputFolder).filePath(name + QLatin1Char('_') + format.key.toUpper() + QLatin1Char('.') + format.ext);
}

}  // namespace

std::vector<TALVENBatchResult> runBatchJobs(const QStringList& projects, const std::vector<TALVENBatchFormat>& formats,
                                            const QString& outputFolder, bool peakSafeOn,
                                            const TALVENBatchCallbacks& callbacks) {
  const TALVENJobScope job;
  const auto total = static_cast<int>(projects.size() * static_cast<qsizetype>(formats.size()));
  // Counts in jobs, fractions included: with 3 projects and 8 formats, the third job at half its
  // way passes 2.5, reported as 2.5 / 24.
  const auto progress = [&callbacks, total](double jobs) {
    if (callbacks.onProgress && total > 0) callbacks.onProgress(jobs / total);
  };
  const auto cancelled = [] { return jobCancelRequested.load(); };
  const auto runJob =
      callbacks.runJob ? callbacks.runJob
                       : [](const TALVENBatchProject& project, const TALVENBatchFormat& format, const QString& outURL,
                            bool peakSafe, const TALVENProgress& jobProgress) {
                           return runBatchJob(project.scene, format, outURL, peakSafe, project.folder, jobProgress);
                         };
  int n = 0;
  std::vector<TALVENBatchResult> rows;
  rows.reserve(static_cast<size_t>(total));
  const auto append = [&rows](const QString& name, const TALVENBatchFormat& format, bool ok, double seconds,
                              const QString& note) {
    rows.push_back({QUuid::createUuid(), name, format.key, ok, seconds, note});
  };
  QDir().mkpath(outputFolder);

  for (const QString& package : projects) {
    const QString name = QFileInfo(package).completeBaseName();
    const QString tempFolder = talvenTempFolder() + QStringLiteral("talven_batch_") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    {
      // Stays empty after a cancel, without an opener or when opening failed; all three lead to
      // the failed rows below.
      std::optional<TALVENBatchProject> project;
      if (!cancelled() && callbacks.openProject) project = callbacks.openProject(package, tempFolder);
      if (!project) {
        for (const TALVENBatchFormat& format : formats) {
          // Jobs that cannot run still take their number, so the numbering and progress of later
          // projects stay in step with the total.
          ++n;
          append(name, format, false, 0,
                 cancelled() ? QStringLiteral("cancelled") : QStringLiteral("could not open project"));
          progress(n);
        }
      } else {
        for (const TALVENBatchFormat& format : formats) {
          ++n;
          if (cancelled()) {
            append(name, format, false, 0, QStringLiteral("cancelled"));
            continue;
          }
          if (callbacks.onJobStart) callbacks.onJobStart(n, total, name, format.key);
          QElapsedTimer clock;
          clock.start();
          const QString outURL = batchOutputPath(outputFolder, name, format);
          // An earlier run's file at the same name is the user's: a cancel takes only what this job wrote.
          const TALVENJobOutput output(outURL);
          const int done = n - 1;
          TALVENBatchJobResult result =
              runJob(*project, format, outURL, peakSafeOn, [&progress, done](double x) { progress(done + x); });
          cleanUpAbortedJob(result.ok, output);
          const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
          // A job stopped by a cancel fails with whatever note its writer left, so that note is
          // replaced; a job that finished in spite of the cancel keeps its result.
          if (!result.ok && cancelled()) result.note = QStringLiteral("cancelled");
          append(name, format, result.ok, seconds, result.note);
          progress(n);
          std::string line = "Batch " + std::to_string(n) + "/" + std::to_string(total) + ": " + name.toStdString() +
                             " → " + format.key.toStdString() + (result.ok ? " ok" : " FEHLER");
          if (!result.note.isEmpty()) line += " (" + result.note.toStdString() + ")";
          talvenLog(result.ok ? TALVENLogLevel::info : TALVENLogLevel::error, line);
        }
      }
    }  // the project and its own folder go before the temporary folder
    QDir(tempFolder).removeRecursively();
  }
  return rows;
}

void runBatchExport(const QStringList& projects, const std::vector<TALVENBatchFormat>& formats,
                    const QString& outputFolder, bool peakSafeOn, const TALVENBatchCallbacks& callbacks) {
  std::vector<TALVENBatchResult> rows = runBatchJobs(projects, formats, outputFolder, peakSafeOn, callbacks);
  // The closure owns copies of the callback and the rows, as it may run after this function has
  // returned; it is mutable so that the rows can be moved on.
  if (callbacks.onDone)
    dispatchMain([onDone = callbacks.onDone, rows = std::move(rows)]() mutable { onDone(std::move(rows)); });
}
