#pragma once
// The batch renamer pane's state: the rows, the rename settings, a running
// job's text and progress, the selected row, the count of taught roles and the
// last failure to show (teaching or the report). Adding files classifies the
// whole list anew (new files first), every setting and role change plans the
// names again at once, and a run renames in place after a confirmation or
// copies into a chosen folder, on the background pool under the pane's run
// token: "clear" leaves a running job without a say. Every change is published
// through `changed`. Main thread only, except the apply function.
#include "app/tool_jobs.h"
#include "tools/filetools/rename_apply.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lower-case extensions of the files the renamer takes.
inline constexpr std::string_view renamerAudioExtensions[] = {"wav", "wave", "aif",  "aiff", "aifc",
                                                              "caf", "flac", "mp3", "m4a"};
// The tokens of the chips that append to the pattern, in chip order.
inline constexpr std::string_view renamerTokenChips[] = {"{nn}", "{Role}", "{name}", "{desc}", "{project}", "{lr}"};

// What a run does with the rows (the program's is applyRenames).
using RenamerApply = std::function<std::vector<TLVRenameRow>(
    std::vector<TLVRenameRow> rows, std::optional<std::string> folder, TLVRenameSetup setup, ToolProgress progress)>;

class RenamerModel : public QObject {
  Q_OBJECT
 public:
  explicit RenamerModel(QObject* parent = nullptr, RenamerApply apply = {});

  const std::vector<TLVRenameRow>& rows() const { return rows_; }
  const TLVRenameSetup& cfg() const { return cfg_; }
  const QString& busy() const { return busy_; }  // a running job's text; empty: none runs
  double prog() const { return prog_; }
  const std::optional<QUuid>& sel() const { return sel_; }
  int learned() const { return learned_; }
  // "rn_learn_failed" or "tool_report_failed" as text; empty: nothing failed.
  const QString& warning() const { return warning_; }
  // Rows whose planned name differs from the old one; rows without role.
  int changedCount() const;
  int noRoleCount() const;

  // New files first, then every listed file not among them; all classified
  // and planned anew. An empty list changes nothing.
  void addFiles(const std::vector<std::string>& paths);
  void setPattern(const std::string& pattern);
  void setProject(const std::string& project);
  void setStartAt(int startAt);
  void setSeparator(const std::string& separator);
  void setLowercase(bool lowercase);
  // Only the run's label and what it does change; the plan stays.
  void setCopyInstead(bool copy);
  void addToPattern(std::string_view token);
  // The row's role ("" for none), then the plan again.
  void setRole(const QUuid& id, const std::string& role);
  void setSel(std::optional<QUuid> id);
  // Teaches the row's role; only a stored alias makes the row sure and counts.
  void learn(const QUuid& id);
  // The dictionary read again (the built-ins when its file is missing or
  // damaged), every row classified and planned anew.
  void reclassify();
  // The folder panel (copy) or the confirmation (rename), then the job.
  void run();
  void saveReport();
  // No rows and no count; the settings stay, a running job publishes nothing.
  void clear();

 Q_SIGNALS:
  void changed();

 private:
  void replan();
  TLVRenameRow* row(const QUuid& id);

  RenamerApply apply_;
  ToolJobs* jobs_;
  std::vector<TLVRenameRow> rows_;
  TLVRenameSetup cfg_;
  QString busy_;
  double prog_ = 0;
  std::optional<QUuid> sel_;
  int learned_ = 0;
  QString warning_;
};
