#pragma once
// The lift split window ("liftSplit"): a header with the pick button, the
// source's name, the job bar while a split runs and the apply menu; below it
// the empty state, or the form with the preview, the source's error, the
// split mode, its hint and the distribution preset; and the alert that ends a
// split. The window follows the shared split mode. Main thread only.
#include "lift/lift_split_model.h"

#include <QWidget>

#include <memory>

class InspectorSegments;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TALVENJobBar;

class LiftSplitView : public QWidget {
  Q_OBJECT

 public:
  explicit LiftSplitView(std::unique_ptr<LiftSplitModel> model, QWidget* parent = nullptr);

  LiftSplitModel& model() { return *model_; }
  QMenu* applyMenu() const { return applyMenu_; }
  TALVENJobBar& jobBar() const { return *jobBar_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildEmptyState();
  QWidget* buildForm();
  QPushButton* pickButton(QWidget* parent, const QString& name, int textSize);
  void applyModel();
  // The end-of-job alert, once the hop that set the result has returned.
  void showResult();

  std::unique_ptr<LiftSplitModel> model_;
  QPushButton* pick_ = nullptr;
  QLabel* headerName_ = nullptr;
  TALVENJobBar* jobBar_ = nullptr;
  QToolButton* apply_ = nullptr;
  QMenu* applyMenu_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  QWidget* formPage_ = nullptr;
  QLabel* emptySymbol_ = nullptr;
  QToolButton* preview_ = nullptr;
  QLabel* formName_ = nullptr;
  QWidget* errorRow_ = nullptr;
  QLabel* errorSymbol_ = nullptr;
  QLabel* error_ = nullptr;
  InspectorSegments* mode_ = nullptr;
  QLabel* hint_ = nullptr;
  QComboBox* preset_ = nullptr;
  bool alertPending_ = false;
};
