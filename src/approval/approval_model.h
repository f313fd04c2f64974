#pragma once
// The approval pane's state: up to eight versions, the link's title, note,
// lifetime and access-code wish, the release metadata, the outcome of the last
// job, the running job's text and progress, the selected row, the copy
// confirmation and the items handed to the share menu. A send runs the
// approval job in the background under the pane's run token: only the newest
// job publishes, and its outcome replaces the rows even after a clear (rows
// changed meanwhile are lost, as a send takes the rows it was given). Every
// change is published through `changed`; `rowsChanged` tells when the rows
// themselves came or went (a label typed in place does not). Main thread only.
#include "approval/approval_records.h"
#include "approval/approval_service.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class ThemeManager;
class ToolJobs;

// What the pane reaches outside itself; empty members take the program's own.
struct ApprovalServices {
  // The service as the settings and user defaults describe it when a send starts.
  std::function<TLVApprovalService()> service;
  // Runs fn on the main thread after ms milliseconds (the copy confirmation's end).
  std::function<void(int ms, std::function<void()> fn)> later;
};

class ApprovalModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  Q_PROPERTY(int days READ days WRITE setDays NOTIFY changed)
  Q_PROPERTY(bool wantCode READ wantCode WRITE setWantCode NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(double prog READ prog NOTIFY changed)
  Q_PROPERTY(bool copied READ copied NOTIFY changed)

 public:
  explicit ApprovalModel(ApprovalServices services = {}, QObject* parent = nullptr);

  const std::vector<TLVApprovalTrack>& tracks() const { return tracks_; }
  const QString& title() const { return title_; }
  const QString& note() const { return note_; }
  int days() const { return days_; }
  bool wantCode() const { return wantCode_; }
  const TLVApprovalResult& result() const { return result_; }
  const QString& busy() const { return busy_; }  // the running job's text; empty: none runs
  double prog() const { return prog_; }          // 0 … 1
  const std::optional<QUuid>& sel() const { return sel_; }
  bool copied() const { return copied_; }
  const QStringList& shareItems() const { return shareItems_; }
  const TLVApprovalMeta& meta() const { return meta_; }
  // Redraws of the pane follow this theme manager's changes.
  ThemeManager* themeMgr() const { return themeMgr_; }

  void setTitle(const QString& title);
  void setNote(const QString& note);
  void setDays(int days);
  void setWantCode(bool on);
  void setMeta(const TLVApprovalMeta& meta);
  void setSel(std::optional<QUuid> id);
  // The label of the row with that id, as typed in the table.
  void setLabel(const QUuid& id, const QString& label);

  // Appends a row per path in order: none past the eighth row, none for a path
  // already listed. Then an empty title takes the first row's name, and the
  // outcome of the last job is forgotten (also when nothing was added).
  void addFiles(const QStringList& paths);
  void removeTrack(const QUuid& id);
  // Removes the selected row and forgets the selection; nothing without one.
  void deleteSelected();
  // Empties the six metadata texts; the download switch stays.
  void clearMeta();
  // Empties rows, title, note, outcome and job state; lifetime, code wish,
  // metadata, selection and share items stay.
  void clearAll();
  // The send: the rows as they stand, title, note, lifetime, code wish and
  // metadata go to the approval job on the background pool.
  void startApprovalJob();

  // The text copy, mail and share hand on, built from the state now.
  QString shareText() const;
  // Whether the result's link may go to the desktop (an http or https address).
  bool linkOpens() const;
  // Puts shareText on the clipboard and says "copied" for two seconds after each copy.
  void copyLink();
  // The same for a text taken earlier (the share menu's items).
  void copyText(const QString& text);
  // A prepared mail with shareText, in the user's mail program.
  void mailLink();
  void mailText(const QString& text);
  // The link in the browser.
  void openLink();
  // Hands shareText to the share menu (through shareItems).
  void shareLink();
  // The share menu's items, taken once: shareItems is empty afterwards.
  QStringList takeShareItems();

 Q_SIGNALS:
  void changed();
  void rowsChanged();

 private:
  void applyProgress(const QString& text, double fraction);
  void applyJobResult(TLVApprovalResult result, std::vector<TLVApprovalTrack> rows);
  void clearCopied();
  void publishRows();

  ApprovalServices services_;
  ToolJobs* jobs_;
  std::vector<TLVApprovalTrack> tracks_;
  QString title_;
  QString note_;
  int days_;
  bool wantCode_ = false;
  TLVApprovalResult result_;
  QString busy_;
  double prog_ = 0;
  std::optional<QUuid> sel_;
  bool copied_ = false;
  QStringList shareItems_;
  TLVApprovalMeta meta_;
  ThemeManager* themeMgr_;  // the shared one, which outlives every pane
};
