#pragma once
// The profile editor's state over the shared profile store: the selected id,
// the draft (a copy of one profile that only Save writes), whether it holds
// unsaved edits, the status of the last file action, and the file actions
// (duplicate, import, export, delete, save, revert, open folder). The draft
// remembers the file it was loaded from, so Delete trashes exactly that file
// and never one named after an edited id. Panels and the alert go through
// talvenDialogs(), the folder through openFolderHook. Main thread only.
#include "analysis/ref_profile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class TALVENRefProfileStore;

class ProfileEditorModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString selID READ selIDText NOTIFY changed)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)

 public:
  explicit ProfileEditorModel(TALVENRefProfileStore& store, QObject* parent = nullptr);

  TALVENRefProfileStore& store() const { return store_; }
  const std::string& selID() const { return selID_; }
  QString selIDText() const { return QString::fromStdString(selID_); }
  const TLVRefProfile& draft() const { return draft_; }
  bool dirty() const { return dirty_; }
  // The last file action's text; empty: none shown.
  const QString& status() const { return status_; }
  // The status tells of a failure (shown in "warn", successes in "ok").
  bool statusFailed() const { return statusFailed_; }
  // The file the draft was loaded from; empty for a built-in or an unsaved copy.
  const QString& draftFile() const { return draftFile_; }

  bool canSave() const { return dirty_ && !draft_.builtIn; }
  bool canDelete() const { return !draft_.builtIn; }

  // The list's choice (and every action's reload): selID = id, the draft the
  // store's profile of that id, not dirty, no status.
  void selectProfile(const std::string& id);
  // The stored version of the selected profile again.
  void revertDraft();
  // The draft becomes an unsaved custom copy under a free copy id.
  void duplicateDraft();
  // A JSON file chosen in an open panel becomes a custom profile in the folder.
  void importProfile();
  // The draft as it stands, into a file chosen in a save panel.
  void exportProfile();
  // After the user confirms: the draft's own file to the Trash, "default" selected.
  void deleteProfile();
  // The draft into the profiles folder under its file id.
  void saveDraft();
  // The profiles folder in the desktop's file manager.
  void openFolder();

  // The user's edit of the draft: applied, then the draft is dirty. A built-in
  // draft takes no edit.
  void editDraft(const std::function<void(TLVRefProfile&)>& edit);
  // The user's move of a band row's slider: the band at that position takes
  // the tolerance narrowed to float; dropped when the draft has no such band.
  void setBandTolerance(size_t index, double tolerance);

 Q_SIGNALS:
  void changed();

 private:
  void setStatus(const QString& text, bool failed);
  std::vector<std::string> storeIDs() const;

  TALVENRefProfileStore& store_;
  std::string selID_ = "default";
  TLVRefProfile draft_;
  bool dirty_ = false;
  QString status_;
  bool statusFailed_ = false;
  QString draftFile_;
};
