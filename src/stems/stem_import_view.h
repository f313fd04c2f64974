#pragma once
// The stem import window ("stemImport"): a header with the pick and reload
// buttons, the row count, the analysis bar while it runs and the apply menu;
// below it the column header and the rows, or the empty text. The apply menu
// asks its question and shows the result through the program's dialogs.
// Main thread only.
#include "stems/stem_import_model.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class StemImportRow;

class StemImportView : public QWidget {
  Q_OBJECT
 public:
  explicit StemImportView(std::unique_ptr<StemImportModel> model, QWidget* parent = nullptr);

  StemImportModel& model() { return *model_; }
  // The row view at the position, or none.
  StemImportRow* rowView(int index) const;
  QMenu* applyMenu() const { return applyMenu_; }

 private:
  void buildHeader(QWidget* header);
  void applyHeader();
  void resetRows();
  void refreshRow(int index);
  // The question of the apply, its answer, then the result alert.
  void runApply(const QString& target);

  std::unique_ptr<StemImportModel> model_;
  QPushButton* pick_ = nullptr;
  QPushButton* reload_ = nullptr;
  QLabel* count_ = nullptr;
  QProgressBar* analysis_ = nullptr;
  QToolButton* apply_ = nullptr;
  QMenu* applyMenu_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  QWidget* listPage_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<StemImportRow*> rows_;
};
