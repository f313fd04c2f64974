#include "analysis/batch_run_model.h"

#include "core/localized_text.h"

void BatchRunModel::setSrcMode(const QString& mode) {
  sources_.mode = mode;
  Q_EMIT changed();
}

void BatchRunModel::setSrcFiles(const QStringList& files) {
  sources_.files = files;
  Q_EMIT changed();
}

void BatchRunModel::setSrcFolder(const std::optional<QString>& folder) {
  sources_.folder = folder;
  Q_EMIT changed();
}

void BatchRunModel::setOutDir(const std::optional<QString>& folder) {
  sources_.outDir = folder;
  Q_EMIT changed();
}

void BatchRunModel::pickFiles() {
  if (sources_.pickFiles()) Q_EMIT changed();
}

void BatchRunModel::pickFolder() {
  if (sources_.pickFolder()) Q_EMIT changed();
}

void BatchRunModel::pickOutput() {
  if (sources_.pickOutput()) Q_EMIT changed();
}

void BatchRunModel::beginRun() {
  running_ = true;
  progress_ = 0;
  summary_.clear();
  doneCount_ = 0;
  totalCount_ = 0;
  Q_EMIT changed();
  Q_EMIT runProgress(0, 0);
}

void BatchRunModel::setTotal(int total) {
  totalCount_ = total;
  Q_EMIT changed();
  Q_EMIT runProgress(doneCount_, totalCount_);
}

void BatchRunModel::fileDone(int index, float progress) {
  progress_ = progress;
  doneCount_ = index + 1;
  Q_EMIT progressChanged(progress_);
  Q_EMIT changed();
  Q_EMIT runProgress(doneCount_, totalCount_);
}

void BatchRunModel::finishRun(const BatchRunOutcome& outcome) {
  running_ = false;
  summary_ = talvenLocalizedFormat(QStringLiteral("convh_summary"), {outcome.passed, outcome.total});
  Q_EMIT changed();
}
