#pragma once
// The master QC pane's state: the files to check (in the order added, each
// once), the results and release checks of the last finished run with the
// target they were judged against, the chosen target, the opened rows, the
// running job's text and progress, and whether a run has finished. New files
// and a change of target (with files listed) start a run at once. Each run
// and each clear renews the run token, so an older run's progress and results
// are dropped: a result never comes back after clear, and the report names
// the target of the results shown. Every change is published through
// `changed`. Main thread only, except the run function.
#include "tools/checks/master_qc.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ToolJobs;

// The extensions of the files the pane collects (compared in lower case).
inline constexpr std::array<std::string_view, 7> masterQCExtensions{"wav", "wave", "aif", "aiff", "aifc", "caf", "flac"};

// What a run does (the program's is runMasterQC).
using MasterQCRunner = std::function<TLVMasterQCRun(const std::vector<std::string>& paths, const std::string& targetID,
                                                    const ToolProgress& progress)>;

class MasterQCModel : public QObject {
  Q_OBJECT
 public:
  explicit MasterQCModel(QObject* parent = nullptr, MasterQCRunner runner = runMasterQC);

  const std::vector<std::string>& urls() const { return urls_; }
  const std::vector<TLVQCResult>& files() const { return files_; }
  const std::vector<TLVQCCheck>& release() const { return release_; }
  const std::string& targetID() const { return targetID_; }
  // The target the shown results were judged against; empty before the first run.
  const std::string& resultTarget() const { return resultTarget_; }
  const std::set<QUuid>& expanded() const { return expanded_; }
  const QString& busy() const { return busy_; }  // empty: no run shows progress
  double prog() const { return prog_; }
  bool checked() const { return checked_; }
  // "tool_report_failed" as text after a report that could not be written; else empty.
  const QString& warning() const { return warning_; }

  TLVQCBatchCounts counts() const;
  // "fail", "warn" or "ok" over every check shown.
  std::string verdict() const;
  QString verdictText() const;
  // The chosen target's summary (qcTargetSummary).
  QString targetSummary() const;

  // Appends the files not listed yet, in order; runs when any was new.
  void addFiles(const std::vector<std::string>& files);
  // A new target reruns the listed files; the same target changes nothing.
  void setTargetID(const std::string& id);
  // Checks the listed files against the chosen target; nothing without files.
  void run();
  void toggle(const QUuid& id);
  // No files, results or progress; the target stays and a running run publishes nothing.
  void clear();
  // The save panel, then the report of the shown results against their target.
  void saveReport();

 Q_SIGNALS:
  void changed();

 private:
  void finish(TLVMasterQCRun run, const std::string& targetID);

  MasterQCRunner runner_;
  ToolJobs* jobs_;
  std::vector<std::string> urls_;
  std::vector<TLVQCResult> files_;
  std::vector<TLVQCCheck> release_;
  std::string targetID_ = "streaming";
  std::string resultTarget_;
  std::set<QUuid> expanded_;
  QString busy_;
  double prog_ = 0;
  bool checked_ = false;
  QString warning_;
};
