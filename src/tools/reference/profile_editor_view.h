#pragma once
// The profile editor window's content ("profileEditor", at least 820 × 560 on
// "base"): the profile list with its toolbar in a 230-wide left column; on the
// right a scrolling column (header with "pe_unsaved" while dirty, the lock
// banner with its own Duplicate while the draft is built in, the six section
// cards) over the pinned bottom bar (status, Revert while dirty, Save). A
// built-in draft dims the column to 65 % and disables every control but the
// banner's Duplicate. Ctrl+S (save), Ctrl+D (duplicate) and Ctrl+E (export)
// are the window's wherever its focus lies. Each showing reloads the draft
// from the store. Main thread only.
#include <QWidget>

class ProfileEditorModel;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QSplitter;

class ProfileEditorView : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileEditorView(ProfileEditorModel& model, QWidget* parent = nullptr);
  ProfileEditorModel& model() const { return *model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildEditorColumn();
  QWidget* buildHeader(QWidget* parent);
  QWidget* buildLockBanner(QWidget* parent);
  QWidget* buildBottomBar();
  void bindKeys();
  void refresh();

  ProfileEditorModel* model_;
  QSplitter* split_ = nullptr;
  QGraphicsOpacityEffect* dimming_ = nullptr;
  QLabel* unsaved_ = nullptr;
  QWidget* lockBanner_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* revert_ = nullptr;
  QPushButton* save_ = nullptr;
};
