#pragma once
// The IAMF import window ("iamfImport"): the title, the pick row with the
// file's name, the layout picker with its note once a file is chosen, the
// status line, the job bar, and the close and import buttons. Closing it does
// not stop a running import, which still fills the project. Main thread only.
#include "import/iamf_import_model.h"
#include "import/import_widgets.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QShortcut;

class IAMFImportView : public QWidget {
  Q_OBJECT
 public:
  explicit IAMFImportView(std::unique_ptr<IAMFImportModel> model, QWidget* parent = nullptr);

  IAMFImportModel& model() { return *model_; }

 private:
  void apply();

  std::unique_ptr<IAMFImportModel> model_;
  QPushButton* pick_ = nullptr;
  QLabel* fileName_ = nullptr;
  QLabel* noFile_ = nullptr;
  QWidget* render_ = nullptr;
  QComboBox* renderTo_ = nullptr;
  std::unique_ptr<TALVENImportJobStatus> jobStatus_;
  QPushButton* close_ = nullptr;
  QPushButton* go_ = nullptr;
  QShortcut* escape_ = nullptr;
};
