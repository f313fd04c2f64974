#pragma once
// The ADM import window ("admImport"): a header with the pick button, the
// file's name, the row count, the analysis bar, the status and the import
// button; below it the job bar while the file loads, the list of rows, or the
// empty page with its pick button. It closes its window when the import is
// done. Main thread only.
#include "import/adm_import_model.h"

#include <QWidget>

#include <memory>

class ADMImportList;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TALVENJobBar;

class ADMImportView : public QWidget {
  Q_OBJECT
 public:
  explicit ADMImportView(std::unique_ptr<ADMImportModel> model, QWidget* parent = nullptr);

  ADMImportModel& model() { return *model_; }
  ADMImportList* list() const { return list_; }

 private:
  void buildHeader(QWidget* header);
  QWidget* buildLoadingPage();
  QWidget* buildListPage();
  QWidget* buildEmptyPage();
  void applyHeader();
  void applyStatus();
  void applyBody();
  void importIfAllowed();

  std::unique_ptr<ADMImportModel> model_;
  QPushButton* pick_ = nullptr;
  QLabel* fileName_ = nullptr;
  QLabel* count_ = nullptr;
  QProgressBar* analysis_ = nullptr;
  QWidget* status_ = nullptr;
  QLabel* statusSymbol_ = nullptr;
  QLabel* statusText_ = nullptr;
  QPushButton* import_ = nullptr;
  QStackedWidget* body_ = nullptr;
  TALVENJobBar* jobBar_ = nullptr;
  ADMImportList* list_ = nullptr;
  QWidget* loadingPage_ = nullptr;
  QWidget* listPage_ = nullptr;
  QWidget* emptyPage_ = nullptr;
};
