/*
 * Keeps the finder's state on the main thread and hands the long work to jobs. A non-empty busy_
 * doubles as the lock: while it is set, startScan, chooseKeeper and confirmTrash return at once. A
 * job works on copies of the folders or groups, and its completion callback puts the new groups in
 * place and frees the lock. Whatever changes the state ends by emitting changed, which is the
 * listeners' cue to read everything again.
 */
#include "tools/filetools/dupe_finder_model.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "app/tool_jobs.h"
#include "tools/common/tool_report_save.h"
#include "tools/filetools/dupe_scan.h"
#include "tools/filetools/dupe_trash.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

DupeFinderModel::DupeFinderModel(QObject* parent) : QObject(parent), jobs_(new ToolJobs(this)) {}

// The new minimum takes effect at the next startScan; groups already found stay as they are. The
// signal goes out even for an equal value.
void DupeFinderModel::setMinSeconds(double seconds) {
  minSeconds_ = seconds;
  Q_EMIT changed();
}

// Counts the files whose keep flag is false. Groups of 3 and 2 files with one keeper each give 2 +
// 1 = 3.
int64_t DupeFinderModel::trashCount() const {
  int64_t count = 0;
  for (const TLVDupeGroup& group : groups_) count += std::ranges::count(group.files, false, &TLVDupeFile::keep);
  return count;
}

int64_t DupeFinderModel::totalWastedBytes() const {
  int64_t total = 0;
  for (const TLVDupeGroup& group : groups_) total += wastedBytes(group);
  return total;
}

// The unit is chosen before rounding, and the steps are powers of 1024: 500,000 bytes read "488
// KB", 1,572,864 bytes are 1.5 MiB and read "2 MB", and 1,610,612,736 bytes are 1536 MiB and read
// "1.5 GB".
QString DupeFinderModel::formatByteSize(int64_t bytes) {
  const double mebibytes = double(bytes) / 1'048'576.0;
  if (mebibytes >= 1024) return QString::fromStdString(formatC("%.1f GB", mebibytes / 1024));
  if (mebibytes >= 1) return QString::fromStdString(formatC("%.0f MB", mebibytes));
  return QString::fromStdString(formatC("%.0f KB", double(bytes) / 1024));
}

void DupeFinderModel::addRoot(const QString& path) {
  const QFileInfo folder(path);
  if (!folder.exists() || !folder.isDir()) return;
  const std::string root = QFile::encodeName(path).toStdString();
  if (std::ranges::find(roots_, root) != roots_.end()) return;
  roots_.push_back(root);
  Q_EMIT changed();
}

void DupeFinderModel::addRootsFromPanel() {
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("du_add_root"));
  // The panel offers files too; only folders pass addRoot.
  for (const QString& item : talvenDialogs().chooseItemsToOpen(panel)) addRoot(item);
}

// May be called during a scan, which reads its own copy of the list. Groups found under the
// removed folder stay until the next scan.
void DupeFinderModel::removeRoot(int position) {
  if (position < 0 || size_t(position) >= roots_.size()) return;
  roots_.erase(roots_.begin() + position);
  Q_EMIT changed();
}

void DupeFinderModel::startScan() {
  if (roots_.empty() || !busy_.isEmpty()) return;
  busy_ = talvenLocalized(QStringLiteral("du_scanning"));
  prog_ = 0;
  lastAction_.clear();
  lastWarning_.clear();
  Q_EMIT changed();
  // The folders and the minimum are copied into the job, so edits made meanwhile count only for
  // the next scan. The old groups stay in place until the new ones arrive.
  jobs_->run<std::vector<TLVDupeGroup>>(
      [roots = roots_, minSeconds = minSeconds_](const ToolProgress& progress) {
        return scanDuplicates(roots, minSeconds, progress);
      },
      [this](std::vector<TLVDupeGroup> found) {
        groups_ = std::move(found);
        // Tells a scan that found nothing from no scan at all, as groups_ is empty in both cases.
        scanned_ = true;
        busy_.clear();
        prog_ = 0;
        Q_EMIT changed();
      },
      [this](const QString& text, double fraction) {
        prog_ = fraction;
        busy_ = text;
        Q_EMIT changed();
      });
}

void DupeFinderModel::chooseKeeper(int groupPosition, int filePosition) {
  if (!busy_.isEmpty() || groupPosition < 0 || size_t(groupPosition) >= groups_.size()) return;
  std::vector<TLVDupeFile>& files = groups_[size_t(groupPosition)].files;
  if (filePosition < 0 || size_t(filePosition) >= files.size()) return;
  // One pass sets each flag, so exactly one file is kept whatever the flags were: position 2 of
  // three files gives false, false, true.
  for (size_t f = 0; f < files.size(); ++f) files[f].keep = f == size_t(filePosition);
  Q_EMIT changed();
}

void DupeFinderModel::confirmTrash() {
  const int64_t count = trashCount();
  if (count == 0 || !busy_.isEmpty()) return;
  TALVENAlert alert;
  alert.message = talvenLocalizedFormat(QStringLiteral("du_confirm"), {qint64(count)});
  alert.informativeText = talvenLocalized(QStringLiteral("du_confirm_info"));
  alert.buttons = {talvenLocalized(QStringLiteral("du_confirm_yes")), talvenLocalized(QStringLiteral("du_confirm_no"))};
  alert.destructiveButton = 0;
  alert.escapeButton = 1;
  // Only button 0, the confirming one, goes on; any other answer leaves the state untouched.
  if (talvenDialogs().runAlert(alert) != 0) return;
  busy_ = talvenLocalized(QStringLiteral("du_trashing"));
  Q_EMIT changed();
  struct Outcome {
    std::vector<TLVDupeGroup> groups;
    TLVDupeTrashResult result;
  };
  // The job returns the very groups it worked on together with the result, so finishTrash filters
  // the list the moves were based on.
  jobs_->run<Outcome>(
      [groups = groups_](const ToolProgress&) { return Outcome{groups, trashDuplicates(groups)}; },
      [this](Outcome outcome) {
        finishTrash(std::move(outcome.groups), outcome.result.moved, outcome.result.failed, outcome.result.freedBytes,
                    outcome.result.movedIDs);
      });
}

// Takes the moved files out of the groups by id. The one list of ids is applied to each group, so
// an id must not be shared by two files.
void DupeFinderModel::finishTrash(std::vector<TLVDupeGroup> handed, int64_t movedCount, int64_t failed,
                                  int64_t freedBytes, const std::vector<std::string>& movedIDs) {
  busy_.clear();
  lastAction_ = talvenLocalizedFormat(QStringLiteral("du_trashed"), {qint64(movedCount), formatByteSize(freedBytes)});
  lastWarning_ = failed > 0 ? talvenLocalizedFormat(QStringLiteral("du_trash_failed"), {qint64(failed)}) : QString();
  // What the job moved leaves its groups; a file that stayed is still listed.
  std::vector<TLVDupeGroup> left;
  for (TLVDupeGroup& group : handed) {
    std::erase_if(group.files, [&movedIDs](const TLVDupeFile& file) {
      return std::ranges::find(movedIDs, file.id) != movedIDs.end();
    });
    // A group needs two files to be a duplicate. Of three files with two moved, one is left and
    // the group goes; if one of those moves failed, two are left and the group stays listed.
    if (group.files.size() >= 2) left.push_back(std::move(group));
  }
  groups_ = std::move(left);
  Q_EMIT changed();
}

void DupeFinderModel::saveReport() {
  if (groups_.empty()) return;
  const ToolReportSave saved = saveToolReport(QStringLiteral("talven_duplicates.json"),
                                              [this] { return duplicatesReport(groups_, roots_); });
  // Cancelling leaves the warning line alone, while a successful save empties it, including a
  // warning left by an earlier move to the Trash.
  if (saved == ToolReportSave::cancelled) return;
  lastWarning_ = saved == ToolReportSave::failed ? talvenLocalized(QStringLiteral("tool_report_failed")) : QString();
  Q_EMIT changed();
}

// Renewing the jobs comes first, so a callback of an older job cannot refill the state emptied
// below. The minimum length is a setting and survives.
void DupeFinderModel::clear() {
  jobs_->renew();
  roots_.clear();
  groups_.clear();
  busy_.clear();
  lastAction_.clear();
  lastWarning_.clear();
  scanned_ = false;
  prog_ = 0;
  Q_EMIT changed();
}
