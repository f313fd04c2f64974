#pragma once
// The duplicate finder pane's state and actions: the folders to scan, the
// groups found with the keeper chosen in each, the minimum length, the running
// job's status, and the result of the last move to the Trash. The scan and the
// move run as jobs under the pane's run token: "clear" (or a newer job) leaves
// an older job's later steps without effect. Main thread only.
#include "tools/filetools/dupe_records.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class ToolJobs;

class DupeFinderModel : public QObject {
  Q_OBJECT
 public:
  explicit DupeFinderModel(QObject* parent = nullptr);

  const std::vector<std::string>& roots() const { return roots_; }
  const std::vector<TLVDupeGroup>& groups() const { return groups_; }
  double minSeconds() const { return minSeconds_; }
  void setMinSeconds(double seconds);
  // The running job's line; empty while none runs.
  const QString& busy() const { return busy_; }
  double prog() const { return prog_; }
  // A scan has finished since the last clear.
  bool scanned() const { return scanned_; }
  // The last move to the Trash ("ok"), and what went wrong beside it ("warn").
  const QString& lastAction() const { return lastAction_; }
  const QString& lastWarning() const { return lastWarning_; }

  // Files over all groups that are not kept.
  int64_t trashCount() const;
  int64_t totalWastedBytes() const;
  // "%.1f GB" from 1024 MiB on, "%.0f MB" from 1 MiB on, else "%.0f KB".
  static QString formatByteSize(int64_t bytes);

  // An existing folder not yet listed is appended; anything else changes nothing.
  void addRoot(const QString& path);
  // The open panel; its folders in the panel's order, as addRoot.
  void addRootsFromPanel();
  void removeRoot(int position);
  void startScan();
  // Marks the file at filePosition as the group's one keeper; nothing while a job runs.
  void chooseKeeper(int groupPosition, int filePosition);
  // Asks, then moves every file not kept to the Trash.
  void confirmTrash();
  void saveReport();
  void clear();

 Q_SIGNALS:
  void changed();

 private:
  void finishTrash(std::vector<TLVDupeGroup> handed, int64_t movedCount, int64_t failed, int64_t freedBytes,
                   const std::vector<std::string>& movedIDs);

  ToolJobs* jobs_;
  std::vector<std::string> roots_;
  std::vector<TLVDupeGroup> groups_;
  double minSeconds_ = 0;
  QString busy_;
  double prog_ = 0;
  bool scanned_ = false;
  QString lastAction_;
  QString lastWarning_;
};
