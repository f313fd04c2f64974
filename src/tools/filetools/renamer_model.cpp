/*
 * Holds the renamer's rows and setup and carries the user's actions to the planning, classifying
 * and applying functions. Changes that affect names go through a new plan, and changed() tells
 * listeners to read the state again. A run works on copies in a ToolJobs job and hands its rows
 * back at the end. While busy_ holds text, no further run starts.
 */
#include "tools/filetools/renamer_model.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "stems/dictionary_store.h"
#include "tools/common/tool_report_save.h"

#include <nlohmann/json.hpp>

#include <algorithm>

RenamerModel::RenamerModel(QObject* parent, RenamerApply apply)
    : QObject(parent), apply_(std::move(apply)), jobs_(new ToolJobs(this)) {
  // An empty apply selects the real applyRenames, with its default move; a caller can pass its own
  // function instead.
  if (!apply_)
    apply_ = [](std::vector<TLVRenameRow> rows, std::optional<std::string> folder, TLVRenameSetup setup,
                ToolProgress progress) { return applyRenames(std::move(rows), folder, setup, progress); };
}

int RenamerModel::changedCount() const {
  return int(std::ranges::count_if(
      rows_, [](const TLVRenameRow& r) { return !r.newName.empty() && r.newName != r.oldName; }));
}

int RenamerModel::noRoleCount() const {
  return int(std::ranges::count_if(rows_, [](const TLVRenameRow& r) { return r.role.empty(); }));
}

// New paths come first and known ones follow unless they are added again: a list of a and b plus b
// and c gives b, c, a. The whole list is classified afresh, since a name is judged among the
// others. The rows are new, so ids and roles set by hand do not carry over.
void RenamerModel::addFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::vector<std::string> list = paths;
  for (const TLVRenameRow& r : rows_)
    if (std::ranges::find(paths, r.url) == paths.end()) list.push_back(r.url);
  rows_ = planRenameNames(classifyRenameRows(list), cfg_);
  Q_EMIT changed();
}

// Keeps the rows with their ids and roles and renews only number, newName and collision.
void RenamerModel::replan() {
  rows_ = planRenameNames(std::move(rows_), cfg_);
  Q_EMIT changed();
}

void RenamerModel::setPattern(const std::string& pattern) {
  cfg_.pattern = pattern;
  replan();
}

void RenamerModel::setProject(const std::string& project) {
  cfg_.project = project;
  replan();
}

void RenamerModel::setStartAt(int startAt) {
  cfg_.startAt = startAt;
  replan();
}

void RenamerModel::setSeparator(const std::string& separator) {
  cfg_.separator = separator;
  replan();
}

void RenamerModel::setLowercase(bool lowercase) {
  cfg_.lowercase = lowercase;
  replan();
}

// Needs no new plan, because the names do not depend on the mode.
void RenamerModel::setCopyInstead(bool copy) {
  if (cfg_.copyInstead == copy) return;
  cfg_.copyInstead = copy;
  Q_EMIT changed();
}

void RenamerModel::addToPattern(std::string_view token) { setPattern(cfg_.pattern + std::string(token)); }

// Gives null for an unknown id. The pointer leads into rows_, so it must not be used after rows_
// has been replaced, as replan does.
TLVRenameRow* RenamerModel::row(const QUuid& id) {
  const auto found = std::ranges::find(rows_, id, &TLVRenameRow::id);
  return found == rows_.end() ? nullptr : &*found;
}

void RenamerModel::setRole(const QUuid& id, const std::string& role) {
  TLVRenameRow* r = row(id);
  // Choosing the role already set ends here, which spares a new plan and a signal.
  if (!r || r->role == role) return;
  r->role = role;
  replan();
}

void RenamerModel::setSel(std::optional<QUuid> id) {
  if (sel_ == id) return;
  sel_ = id;
  Q_EMIT changed();
}

// A success raises only this row's confidence; other rows with the same descriptor keep their
// values until they are classified again.
void RenamerModel::learn(const QUuid& id) {
  TLVRenameRow* r = row(id);
  if (!r || r->role.empty()) return;
  // An alias that was not stored (no key, or the file not written) is no success.
  if (learnRenameRole(*r)) {
    r->confidence = 1.0f;
    ++learned_;
    warning_.clear();
  } else {
    warning_ = talvenLocalized(QStringLiteral("rn_learn_failed"));
  }
  Q_EMIT changed();
}

void RenamerModel::reclassify() {
  // Must come before classifyRenameRows, which takes the dictionary the store holds at that
  // moment.
  TALVENDictionaryStore::shared().reload();
  std::vector<std::string> paths;
  for (const TLVRenameRow& r : rows_) paths.push_back(r.url);
  rows_ = planRenameNames(classifyRenameRows(paths), cfg_);
  Q_EMIT changed();
}

// The user's answer comes before any change of state, so backing out of the folder choice or the
// confirmation leaves the model as it was.
void RenamerModel::run() {
  const int count = changedCount();
  if (count == 0 || !busy_.isEmpty()) return;
  // Stays empty when renaming in place; only copying needs a folder.
  std::optional<std::string> folder;
  if (cfg_.copyInstead) {
    TALVENFolderPanel panel;
    panel.prompt = talvenLocalized(QStringLiteral("sd_choose_folder"));
    const std::optional<QString> chosen = talvenDialogs().chooseFolder(panel);
    if (!chosen || chosen->isEmpty()) return;
    folder = chosen->toStdString();
  } else {
    TALVENAlert alert;
    alert.message = talvenLocalizedFormat(QStringLiteral("rn_confirm"), {count});
    alert.informativeText = talvenLocalized(QStringLiteral("rn_confirm_info"));
    alert.buttons = {talvenLocalized(QStringLiteral("rn_confirm_yes")), talvenLocalized(QStringLiteral("du_confirm_no"))};
    // Buttons are numbered from 0, so Escape means the second one, "no". Any answer but 0 ends the
    // run below.
    alert.escapeButton = 1;
    if (talvenDialogs().runAlert(alert) != 0) return;
  }
  busy_ = talvenLocalized(cfg_.copyInstead ? QStringLiteral("rn_copying") : QStringLiteral("rn_renaming"));
  prog_ = 0;
  Q_EMIT changed();
  // Both endings of the job come through here. With publish false the returned rows are dropped
  // and rows_ stays, but busy_ is emptied either way, or no later run could start.
  const auto finish = [this](std::vector<TLVRenameRow> rows, bool publish) {
    if (publish) rows_ = std::move(rows);
    busy_.clear();
    prog_ = 0;
    Q_EMIT changed();
  };
  // The job captures copies of the rows, folder and setup, so its work does not touch the members
  // shown meanwhile. The results reach rows_ only through finish.
  jobs_->run<std::vector<TLVRenameRow>>(
      [rows = rows_, folder, cfg = cfg_, apply = apply_](const ToolProgress& progress) {
        return apply(rows, folder, cfg, progress);
      },
      [finish](std::vector<TLVRenameRow> rows) { finish(std::move(rows), true); },
      [this](const QString& text, double fraction) {
        // The last report ("" at 1) comes just before the result; the run stays busy until then.
        if (!text.isEmpty()) busy_ = text;
        prog_ = fraction;
        Q_EMIT changed();
      },
      [finish](std::vector<TLVRenameRow> rows) { finish(std::move(rows), false); });
}

void RenamerModel::saveReport() {
  if (rows_.empty()) return;
  const ToolReportSave saved = saveToolReport(QStringLiteral("talven_renamer.json"),
                                              [this] { return renamerReport(rows_, cfg_); });
  if (saved == ToolReportSave::cancelled) return;
  // A successful save also clears an earlier warning, while a cancelled one has returned above and
  // leaves it standing.
  warning_ = saved == ToolReportSave::failed ? talvenLocalized(QStringLiteral("tool_report_failed")) : QString();
  Q_EMIT changed();
}

// The setup is kept, so files added next are planned with the same pattern and options.
void RenamerModel::clear() {
  jobs_->renew();
  rows_.clear();
  learned_ = 0;
  warning_.clear();
  Q_EMIT changed();
}
