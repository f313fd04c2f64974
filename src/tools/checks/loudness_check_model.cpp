/*
 * Keeps the list of files and measures them one at a time in the background. measureNext() looks
 * for a row that is not done and starts its measurement; applyMeasurement() stores the result and
 * starts the search again from the top. A non-empty busy_ means that a run is under way, and
 * addFile() and remeasureAll() start one only when it is empty.
 */
#include "tools/checks/loudness_check_model.h"

#include "analysis/json_text.h"
#include "analysis/peak_safe.h"
#include "app/tool_jobs.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/atomic_file.h"

#include <QFileInfo>

#include <algorithm>

LoudnessMeasurement measureCheckFile(const std::string& path) {
  LoudnessMeasurement measured;
  measured.probe = audioFileInfo(path);
  measured.loudness = measureFileLoudness(path);
  measured.truePeak = fileTruePeak(path);
  return measured;
}

LoudnessCheckModel::LoudnessCheckModel(QObject* parent, LoudnessMeasurer measure)
    : QObject(parent), measure_(std::move(measure)) {}

// A path already listed is ignored, compared as exact text. The extension is compared in lower
// case, so "WAV" and "wav" count as the same.
void LoudnessCheckModel::addFile(const std::string& path) {
  if (std::ranges::any_of(rows_, [&path](const TALVENCheckRow& row) { return row.url == path; })) return;
  const QString extension = QFileInfo(QString::fromStdString(path)).suffix();
  const std::string lower = extension.toLower().toStdString();
  if (std::ranges::find(loudnessCheckExtensions, std::string_view(lower)) == loudnessCheckExtensions.end()) {
    talvenLog(TALVENLogLevel::info,
              "Loudness-Check: " + extension.toUpper().toStdString() + " muss erst dekodiert werden");
    return;
  }
  TALVENCheckRow row;
  row.url = path;
  rows_.push_back(std::move(row));
  Q_EMIT changed();
  // While a run is going, the new row just waits: the search from the top after each result will
  // reach it.
  if (busy_.isEmpty()) measureNext(int(rows_.size()) - 1);
}

void LoudnessCheckModel::setTarget(const std::string& id) {
  target_ = id;
  Q_EMIT changed();
}

// Skips rows that are done by calling itself with the next index. An index past the end means
// nothing is left, which ends the run and sets the state back to idle.
void LoudnessCheckModel::measureNext(int index) {
  if (index < 0 || index >= int(rows_.size())) {
    busy_.clear();
    prog_ = 0;
    Q_EMIT changed();
    return;
  }
  if (rows_[size_t(index)].done) {
    measureNext(index + 1);
    return;
  }
  const std::string path = rows_[size_t(index)].url;
  busy_ = talvenLocalizedFormat(QStringLiteral("lc_measuring"), {QFileInfo(QString::fromStdString(path)).fileName()});
  // The share of rows before this one: index 2 of 4 rows gives 0.5.
  prog_ = double(index) / double(std::max<size_t>(rows_.size(), 1));
  Q_EMIT changed();
  // The worker gets copies of the function and the path, because rows_ may change on the main
  // thread while it measures.
  ToolJobs::runBeside<LoudnessMeasurement>(
      this, [measure = measure_, path] { return measure(path); },
      [this, path](LoudnessMeasurement measured) { applyMeasurement(path, measured); });
}

void LoudnessCheckModel::applyMeasurement(const std::string& path, const LoudnessMeasurement& measured) {
  // The row is found by its file: a row removed meanwhile moves the later ones
  // up (a cleared list keeps none), and the run goes on with the first row
  // still to measure.
  const auto row = std::ranges::find(rows_, path, &TALVENCheckRow::url);
  if (row != rows_.end()) {
    row->channels = measured.probe ? measured.probe->channels : 0;
    row->seconds = measured.probe ? measured.probe->seconds : 0;
    row->lufs = measured.loudness.lufs;
    row->truePeak = measured.truePeak;
    row->err = measured.loudness.err;
    // Set even when the measurement reports an error; otherwise the search from the top would pick
    // the same file again without end.
    row->done = true;
    Q_EMIT changed();
  }
  measureNext(0);
}

void LoudnessCheckModel::remeasureAll() {
  // During a run, clearing the flags is enough, since the run goes on until no row is pending.
  for (TALVENCheckRow& row : rows_) row.done = false;
  if (busy_.isEmpty()) measureNext(0);
}

void LoudnessCheckModel::clearRows() {
  rows_.clear();
  Q_EMIT changed();
}

void LoudnessCheckModel::removeRow(const QUuid& id) {
  std::erase_if(rows_, [&id](const TALVENCheckRow& row) { return row.id == id; });
  Q_EMIT changed();
}

void LoudnessCheckModel::exportJSON() {
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.json")};
  panel.proposedName = QStringLiteral("talven_loudness.json");
  panel.defaultSuffix = QStringLiteral("json");
  panel.message = talvenLocalized(QStringLiteral("lc_json"));
  const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel);
  // Cancelling leaves an earlier warning in place; only a successful write clears it.
  if (!path || path->isEmpty()) return;
  const std::optional<std::string> text = sortedPrettyJSON(loudnessCheckReport(rows_, chosenTarget()));
  if (!text) return;
  const std::string name = QFileInfo(*path).fileName().toStdString();
  QString error;
  if (writeFileAtomically(*path, QByteArray::fromStdString(*text), &error)) {
    talvenLog(TALVENLogLevel::info, "Loudness-Check: JSON nach " + name);
    warning_.clear();
  } else {
    talvenLog(TALVENLogLevel::error, "Loudness-Check: JSON nach " + name + " nicht geschrieben: " + error.toStdString());
    warning_ = talvenLocalized(QStringLiteral("tool_report_failed"));
  }
  Q_EMIT changed();
}
