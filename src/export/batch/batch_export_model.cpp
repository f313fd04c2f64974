/*
 * Holds the choices of a batch export and drives one run of it on a background pool. startRun
 * copies the projects, formats, output folder and settings into the work, so the pool never reads
 * the model. The work sends steps back, each either a fraction done or the start of a job, and
 * hands over its rows at the end. State changes go through small setters that signal the change,
 * and the running flag decides whether steps and rows that arrive are still wanted.
 */
#include "export/batch/batch_export_model.h"

#include "app/tool_jobs.h"
#include "core/dialogs.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/reveal.h"
#include "export/batch/batch_report.h"
#include "export/hub/export_settings.h"


namespace {

// What a run tells while it works: the fraction done, or else the job that starts.
struct BatchRunStep {
  std::optional<double> fraction;
  int job = 0;
  int total = 0;
  QString project;
  QString key;
};

}  // namespace

BatchExportModel::BatchExportModel(QObject* parent) : QObject(parent), runner_(new ToolJobs(this)) {}

// Walks the table and not the set, because a QSet has no order of its own.
std::vector<TALVENBatchFormat> BatchExportModel::pickedFormats() const {
  std::vector<TALVENBatchFormat> formats;
  for (const TALVENBatchFormat& format : TALVENBatchFormat::all())
    if (picked_.contains(format.key)) formats.push_back(format);
  return formats;
}

bool BatchExportModel::peakSafe() const { return TALVENExportSettings::stored().peakSafe; }

// Four projects in three formats make 12 jobs.
int BatchExportModel::jobCount() const { return static_cast<int>(projects_.size() * picked_.size()); }

// startRun relies on the last condition when it dereferences outDir_.
bool BatchExportModel::canRun() const {
  return !running_ && !projects_.isEmpty() && !picked_.isEmpty() && outDir_.has_value();
}

void BatchExportModel::pickInputFolder() {
  TALVENFolderPanel panel;
  panel.message = talvenLocalized(QStringLiteral("batch_pick_in"));
  const std::optional<QString> folder = talvenDialogs().chooseFolder(panel);
  if (!folder) return;
  inDir_ = *folder;
  projects_ = listBatchProjects(*folder);
  Q_EMIT inputsChanged();
  setResults({});
}

void BatchExportModel::pickOutputFolder() {
  TALVENFolderPanel panel;
  panel.message = talvenLocalized(QStringLiteral("batch_pick_out"));
  const std::optional<QString> folder = talvenDialogs().chooseFolder(panel);
  if (!folder) return;
  outDir_ = *folder;
  Q_EMIT inputsChanged();
}

void BatchExportModel::setPicked(const QString& key, bool on) {
  if (picked_.contains(key) == on) return;
  if (on)
    picked_.insert(key);
  else
    picked_.remove(key);
  Q_EMIT inputsChanged();
}

void BatchExportModel::startRun() {
  if (!canRun()) return;
  const std::vector<TALVENBatchFormat> formats = pickedFormats();
  // Cleared here rather than on the pool, so a cancel pressed before the run
  // is under way still counts; the run's end ends this job too.
  beginJob();
  setResults({});
  setRunning(true);
  setProg(0);
  setStatus(talvenLocalized(QStringLiteral("batch_go")));
  const bool peakSafeOn = peakSafe();

  TALVENBatchCallbacks callbacks;
  callbacks.openProject = jobs_.openProject;
  callbacks.runJob = jobs_.runJob;
  // Captures nothing, so it can end the job without touching the model.
  const auto end = [](const std::vector<TALVENBatchResult>&) { endJob(); };
  runner_->runReporting<std::vector<TALVENBatchResult>, BatchRunStep>(
      [projects = projects_, formats, output = *outDir_, peakSafeOn,
       callbacks](const std::function<void(const BatchRunStep&)>& report) mutable {
        // A set fraction marks a progress step, and the job fields stay unused.
        callbacks.onProgress = [report](double fraction) { report(BatchRunStep{fraction, 0, 0, {}, {}}); };
        callbacks.onJobStart = [report](int job, int total, const QString& project, const QString& key) {
          report(BatchRunStep{std::nullopt, job, total, project, key});
        };
        return runBatchJobs(projects, formats, output, peakSafeOn, callbacks);
      },
      [this](std::vector<TALVENBatchResult> rows) {
        // The job ends whether or not the rows are still wanted.
        endJob();
        if (running_) finishRun(std::move(rows));
      },
      [this](const BatchRunStep& step) {
        // A step that comes after the end must not overwrite the final progress and the cleared
        // status.
        if (!running_) return;
        if (step.fraction)
          showProgress(*step.fraction);
        else
          showJobStatus(step.job, step.total, step.project, step.key);
      },
      {end, end});
}

void BatchExportModel::showProgress(double fraction) { setProg(fraction); }

void BatchExportModel::showJobStatus(int job, int total, const QString& project, const QString& key) {
  setStatus(talvenLocalizedFormat(QStringLiteral("batch_running"), {job, total, project, key.toUpper()}));
}

// The rows go in before the running flag drops, so whoever hears runningChanged already finds
// them. The other way round, listeners would see a finished run without results.
void BatchExportModel::finishRun(std::vector<TALVENBatchResult> rows) {
  setResults(std::move(rows));
  setRunning(false);
  setProg(1);
  setStatus(QString());
  if (outDir_) revealInFinder(*outDir_);
}

void BatchExportModel::saveReport() const { saveBatchReport(results_); }

void BatchExportModel::setRunning(bool running) {
  if (running_ == running) return;
  running_ = running;
  Q_EMIT runningChanged(running_);
}

void BatchExportModel::setProg(double prog) {
  if (prog_ == prog) return;
  prog_ = prog;
  Q_EMIT progChanged(prog_);
}

void BatchExportModel::setStatus(const QString& status) {
  if (status_ == status) return;
  status_ = status;
  Q_EMIT statusChanged(status_);
}

// Rows are not compared: only empty to empty is silent, and a new list signals even if it equals
// the old one.
void BatchExportModel::setResults(std::vector<TALVENBatchResult> rows) {
  if (rows.empty() && results_.empty()) return;
  results_ = std::move(rows);
  Q_EMIT resultsChanged();
}
