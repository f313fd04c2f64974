#include "syscheck/convert_hub_model.h"

#include "analysis/folder_files.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "platform/dispatch.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool convertible(const QString& path) {
  return audioFileExtensions.count(QFileInfo(path).suffix().toLower().toStdString()) > 0;
}

}  // namespace

ConvertHubModel::ConvertHubModel(QObject* parent) : QObject(parent) {}

void ConvertHubModel::setSrcMode(const QString& mode) {
  sources_.mode = mode;
  Q_EMIT changed();
}

void ConvertHubModel::setSrcFiles(const QStringList& files) {
  sources_.files = files;
  Q_EMIT changed();
}

void ConvertHubModel::setSrcFolder(const std::optional<QString>& folder) {
  sources_.folder = folder;
  Q_EMIT changed();
}

void ConvertHubModel::setOutDir(const std::optional<QString>& folder) {
  sources_.outDir = folder;
  Q_EMIT changed();
}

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

bool ConvertHubModel::hasSource() const { return sources_.hasSource(); }

bool ConvertHubModel::canRun() const { return sources_.outDir && !running_ && hasSource(); }

QString ConvertHubModel::sourceText() const { return sources_.text(); }

QString ConvertHubModel::outputText() const {
  return sources_.outDir.value_or(talvenLocalized(QStringLiteral("convh_out_none")));
}

int ConvertHubModel::okCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const ConvBatchRow& r) { return r.ok; }));
}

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

void ConvertHubModel::pickSources() {
  if (sources_.pickFiles()) Q_EMIT changed();
}

void ConvertHubModel::pickFolder() {
  if (sources_.pickFolder()) Q_EMIT changed();
}

void ConvertHubModel::pickOutput() {
  if (sources_.pickOutput()) Q_EMIT changed();
}

void ConvertHubModel::acceptDrop(const QStringList& paths) {
  if (paths.size() == 1 && QFileInfo(paths.first()).isDir()) {
    sources_.mode = QStringLiteral("folder");
    sources_.folder = paths.first();
    sources_.files.clear();
    Q_EMIT changed();
    return;
  }
  QStringList files;
  std::copy_if(paths.begin(), paths.end(), std::back_inserter(files), convertible);
  if (files.isEmpty()) return;
  sources_.mode = files.size() == 1 ? QStringLiteral("single") : QStringLiteral("stems");
  sources_.files = files;
  sources_.folder.reset();
  Q_EMIT changed();
}

void ConvertHubModel::startRun() {
  if (!sources_.outDir) return;
  // Cleared here rather than on the pool, so a cancel pressed before the run
  // is under way still counts; the run's end ends this job too.
  beginJob();
  const uint64_t token = ++runToken_;
  running_ = true;
  progress_ = 0;
  rows_.clear();
  summary_.clear();
  doneCount_ = 0;
  totalCount_ = 0;
  Q_EMIT changed();
  Q_EMIT runProgress(0, 0);
  const ConvBatchSettings settings{sources_.mode, sources_.files, sources_.folder, *sources_.outDir, selectedFormat(), dither_, targetRate_};
  const QPointer<ConvertHubModel> self(this);
  dispatchGlobal([settings, self, token] { runBatch(settings, self, token); });
}

void ConvertHubModel::runBatch(const ConvBatchSettings& settings, QPointer<ConvertHubModel> model, uint64_t token) {
  ConvBatchEvents events;
  events.collected = [model, token](int total) {
    dispatchMain([model, token, total] {
      if (model) model->setTotal(token, total);
    });
  };
  events.fileDone = [model, token](const QVector<ConvBatchRow>& rows, int index, float progress) {
    dispatchMain([model, token, rows, index, progress] {
      if (model) model->publishRows(token, rows, index, progress);
    });
  };
  const ConvBatchOutcome outcome = runConvBatch(settings, events);
  dispatchMain([model, token, outcome] {
    if (model) model->finishRun(token, outcome.passed, outcome.total);
    endJob();
  });
}

void ConvertHubModel::setTotal(uint64_t token, int total) {
  if (!current(token)) return;
  totalCount_ = total;
  Q_EMIT changed();
  Q_EMIT runProgress(doneCount_, totalCount_);
}

void ConvertHubModel::publishRows(uint64_t token, const QVector<ConvBatchRow>& rows, int index, float progress) {
  if (!current(token)) return;
  rows_ = rows;
  progress_ = progress;
  doneCount_ = index + 1;
  Q_EMIT changed();
  Q_EMIT runProgress(doneCount_, totalCount_);
}

void ConvertHubModel::finishRun(uint64_t token, int passed, int total) {
  if (!current(token)) return;
  running_ = false;
  summary_ = talvenLocalizedFormat(QStringLiteral("convh_summary"), {passed, total});
  Q_EMIT changed();
  cleanUpAbortedJob(false);
}
