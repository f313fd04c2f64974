#pragma once
// The two overlays of the main 3D view: the caption of a project with tracks
// (the space in capitals, the title or "untitled", how to move the view) and
// the start page of an empty project (title, drop hint and the four ways into
// a project). Both read the project whenever they are drawn. Main thread.
#include <QWidget>
#include <functional>

class EditProject;
class QLabel;
class QPushButton;
class StudioContentView;

// The caption's second line: the title as it stands, or the text of "untitled" when it is empty.
QString captionTitle(const EditProject& edit);

class EditWorkspaceCaption : public QWidget {
  Q_OBJECT
 public:
  explicit EditWorkspaceCaption(EditProject& edit, QWidget* parent = nullptr);

  QLabel* line(int index) const { return lines_[index]; }

 private:
  void applyTexts();

  EditProject& edit_;
  QLabel* lines_[3];
};

// What the start page's buttons do: the same handlers the menu commands use,
// called directly, so they work whether or not a command slot is filled.
struct EditStartActions {
  std::function<void()> importAudio;
  std::function<void()> openPackage;
  std::function<void()> restoreSession;
  std::function<void()> newProject;
};

class EditEmptyState : public QWidget {
  Q_OBJECT
 public:
  EditEmptyState(EditProject& edit, EditStartActions actions, QWidget* parent = nullptr);

  // The buttons shown now, in their order (the label keys as object names).
  QList<QPushButton*> shownButtons() const;

 Q_SIGNALS:
  // The restore button came or went: the page has another size.
  void buttonsChanged();

 protected:
  // Whether the session folder holds "manifest.json" is asked again on every
  // paint; nothing watches the folder.
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTexts();

  EditProject& edit_;
  QWidget* title_;
  QLabel* hint_;
  QList<QPushButton*> buttons_;  // add audio, open, restore, new
};

// The start page's restore: the session folder read back into the project
// and, when that worked, the 3D objects built from the restored tracks.
void restoreLastSession(StudioContentView& view);
