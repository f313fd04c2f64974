#pragma once
// The path editor window's root: the library column on the left and the
// editor column (header row, summary area, node list, action area) on the
// right, over a PathEditorModel it takes over (as its child). The library column, the summary and
// the action bar are views of their own in the window's stacks. Showing the
// view runs the model's show step; destroying it (the window closed) stops the
// live preview. Main thread only.
#include "motion/path_editor_model.h"

#include <QWidget>

#include <memory>

class PathActionBar;
class PathLibraryColumn;
class PathNodeList;
class PathSummaryView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class PathEditorView : public QWidget {
  Q_OBJECT
 public:
  explicit PathEditorView(std::unique_ptr<PathEditorModel> model, QWidget* parent = nullptr);
  ~PathEditorView() override;

  PathEditorModel& model() { return *model_; }

  // The stacks other views fill.
  QVBoxLayout* libraryColumn() const { return library_; }
  QVBoxLayout* summaryArea() const { return summary_; }
  QVBoxLayout* actionArea() const { return actions_; }

  PathLibraryColumn* libraryView() const { return libraryView_; }
  PathSummaryView* summaryView() const { return summaryView_; }
  PathActionBar* actionBar() const { return actionBar_; }

  // The header row and the node list, for the window's tests.
  QLineEdit* nameField() const { return name_; }
  QWidget* unsavedMarker() const { return unsaved_; }
  QCheckBox* loopBox() const { return loop_; }
  QLabel* trackLabel() const { return trackName_; }
  PathNodeList* nodeList() const { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildHeaderRow();
  QWidget* buildNodeList();
  void showPath();
  void showTrack();

  EditProject& edit_;
  PathEditorModel* model_;

  QVBoxLayout* library_;
  QVBoxLayout* summary_;
  QVBoxLayout* actions_;
  QWidget* libraryPane_;
  PathLibraryColumn* libraryView_;
  PathSummaryView* summaryView_;
  PathActionBar* actionBar_;
  QLineEdit* name_;
  QWidget* unsaved_;
  QCheckBox* loop_;
  QWidget* trackDot_;
  QLabel* trackName_;
  PathNodeList* list_;
};
