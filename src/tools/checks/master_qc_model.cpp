/*
 * Holds the list of files and the state of the latest check, and starts the checks as jobs.
 * addFiles and setTargetID lead to run(), which hands copies of the inputs to jobs_; progress
 * updates busy_ and prog_, and finish() replaces the results. During a rerun the former results
 * stay in place with checked_ false. That is why the chosen target and resultTarget_ are kept
 * apart.
 */
#include "tools/checks/master_qc_model.h"

#include "core/localized_text.h"
#include "tools/checks/master_qc_rules.h"
#include "tools/checks/qc_report.h"
#include "app/tool_jobs.h"
#include "tools/common/tool_report_save.h"

#include <algorithm>

MasterQCModel::MasterQCModel(QObject* parent, MasterQCRunner runner)
    : QObject(parent), runner_(std::move(runner)), jobs_(new ToolJobs(this)) {}

TLVQCBatchCounts MasterQCModel::counts() const { return qcBatchCounts(files_, release_); }

std::string MasterQCModel::verdict() const { return counts().verdict(); }

QString MasterQCModel::verdictText() const { return qcVerdictText(counts()); }

QString MasterQCModel::targetSummary() const { return qcTargetSummary(TLVQCTarget::byID(targetID_)); }

// The search also sees the paths added in this call, so a duplicate within files is dropped too.
// Paths are compared as plain text: two spellings of one file count as two. One run covers all the
// new files.
void MasterQCModel::addFiles(const std::vector<std::string>& files) {
  bool added = false;
  for (const std::string& file : files)
    if (std::ranges::find(urls_, file) == urls_.end()) {
      urls_.push_back(file);
      added = true;
    }
  if (added) run();
}

void MasterQCModel::setTargetID(const std::string& id) {
  if (id == targetID_) return;
  targetID_ = id;
  // With no files there is nothing to rerun, but the target's summary has changed and must be
  // shown.
  if (urls_.empty())
    Q_EMIT changed();
  else
    run();
}

void MasterQCModel::run() {
  if (urls_.empty()) return;
  busy_ = talvenLocalized(QStringLiteral("qc_running"));
  prog_ = 0;
  checked_ = false;
  warning_.clear();
  // The job works on copies, so files added or a target chosen meanwhile do not touch its input.
  const std::vector<std::string> paths = urls_;
  const std::string targetID = targetID_;
  jobs_->run<TLVMasterQCRun>(
      [runner = runner_, paths, targetID](const ToolProgress& progress) { return runner(paths, targetID, progress); },
      [this, targetID](TLVMasterQCRun result) { finish(std::move(result), targetID); },
      [this](const QString& text, double fraction) {
        prog_ = fraction;
        busy_ = text;
        Q_EMIT changed();
      });
  Q_EMIT changed();
}

void MasterQCModel::finish(TLVMasterQCRun run, const std::string& targetID) {
  files_ = std::move(run.results);
  release_ = std::move(run.release);
  resultTarget_ = targetID;
  busy_.clear();
  prog_ = 0;
  checked_ = true;
  expanded_.clear();
  // Opens the rows that need attention and leaves the good ones closed; what the user had opened
  // before is forgotten.
  for (const TLVQCResult& r : files_)
    if (r.verdict() != kQCOk) expanded_.insert(r.id);
  Q_EMIT changed();
}

void MasterQCModel::toggle(const QUuid& id) {
  // erase() returns 0 when the row was not open, and only then is it inserted.
  if (!expanded_.erase(id)) expanded_.insert(id);
  Q_EMIT changed();
}

void MasterQCModel::clear() {
  // Must stay in clear(): without it a running job would fill the emptied lists again when it
  // finishes.
  jobs_->renew();
  urls_.clear();
  files_.clear();
  release_.clear();
  resultTarget_.clear();
  expanded_.clear();
  checked_ = false;
  busy_.clear();
  prog_ = 0;
  warning_.clear();
  Q_EMIT changed();
}

void MasterQCModel::saveReport() {
  if (files_.empty()) return;
  const ToolReportSave saved = saveToolReport(QStringLiteral("talven_masterqc.json"), [this] {
    return masterQCReport(files_, release_, TLVQCTarget::byID(resultTarget_));
  });
  // Cancelling leaves an earlier warning standing; a successful save removes it.
  if (saved == ToolReportSave::cancelled) return;
  warning_ = saved == ToolReportSave::failed ? talvenLocalized(QStringLiteral("tool_report_failed")) : QString();
  Q_EMIT changed();
}
