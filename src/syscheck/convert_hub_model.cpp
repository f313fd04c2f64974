/*
 * Holds the choices of a batch conversion and runs it as a background job. Setters and drops
 * change the fields and emit changed(); startRun() copies them into one settings value, so later
 * edits do not reach a run under way, and passes it to runConvBatch. The reports that come back
 * are applied to rows_, from which the counts and the total time are computed anew at each call.
 */
#include "syscheck/convert_hub_model.h"

#include "analysis/folder_files.h"
#include "app/tool_jobs.h"
#include "core/jobs.h"
#include "core/localized_text.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool convertible(const QString& path) {
  // Only the name decides, the file is not opened; "Kick.WAV" is looked up as "wav".
  return audioFileExtensions.count(QFileInfo(path).suffix().toLower().toStdString()) > 0;
}

}  // namespace

ConvertHubModel::ConvertHubModel(QObject* parent) : BatchRunModel(parent), jobs_(new ToolJobs(this)) {}

void ConvertHubModel::setTargetRate(double hz) {
  targetRate_ = hz;
  Q_EMIT changed();
}

void ConvertHubModel::setTargetFmt(const QString& id) {
  targetFmt_ = id;
  Q_EMIT changed();
}

void ConvertHubModel::setDither(const QString& mode) {
  dither_ = mode;
  Q_EMIT changed();
}

const ConvFormat& ConvertHubModel::selectedFormat() const { return ConvFormat::byID(targetFmt_); }

QString ConvertHubModel::outputText() const {
  return outDir().value_or(talvenLocalized(QStringLiteral("convh_out_none")));
}

int ConvertHubModel::okCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const ConvBatchRow& r) { return r.ok; }));
}

// Covers the rows there are so far, so sources left out by a cancel do not count as failures.
int ConvertHubModel::failCount() const { return static_cast<int>(rows_.size()) - okCount(); }

int ConvertHubModel::copiedCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const ConvBatchRow& r) {
    return r.ok && r.action == QLatin1String("copied");
  }));
}

double ConvertHubModel::totalMs() const {
  double sum = 0;
  for (const ConvBatchRow& row : rows_) sum += row.ms;
  return sum;
}

void ConvertHubModel::acceptDrop(const QStringList& paths) {
  BatchSources& chosen = sources();
  // Only a lone folder is taken as one; dropped beside other items it has to pass the suffix test
  // below like a file.
  if (paths.size() == 1 && QFileInfo(paths.first()).isDir()) {
    chosen.mode = QStringLiteral("folder");
    chosen.folder = paths.first();
    chosen.files.clear();
    Q_EMIT changed();
    return;
  }
  QStringList files;
  std::copy_if(paths.begin(), paths.end(), std::back_inserter(files), convertible);
  if (files.isEmpty()) return;
  chosen.mode = files.size() == 1 ? QStringLiteral("single") : QStringLiteral("stems");
  chosen.files = files;
  chosen.folder.reset();
  Q_EMIT changed();
}

void ConvertHubModel::startRun() {
  if (!outDir()) return;
  // Cleared here rather than on the pool, so a cancel pressed before the run
  // is under way still counts; the run's end ends this job too.
  beginJob();
  rows_.clear();
  beginRun();
  const ConvBatchSettings settings{srcMode(), srcFiles(), srcFolder(), *outDir(), selectedFormat(), dither_, targetRate_};
  using Report = BatchRunReport<ConvBatchRow>;
  // Captures no model, so it can end the shared job without touching this object.
  const auto end = [](const BatchRunOutcome&) { endJob(); };
  jobs_->runReporting<BatchRunOutcome, Report>(
      [settings](const std::function<void(const Report&)>& report) {
        // Works on the captured copy alone, as the model belongs to the main thread and this runs
        // on the background task.
        return runConvBatch(settings, reportingEvents<ConvBatchRow>(report));
      },
      [this](const BatchRunOutcome& outcome) {
        finishRun(outcome);
        cleanUpAbortedJob(false);
        endJob();
      },
      [this](const Report& report) { applyReport(report, rows_); }, {end, end});
}
