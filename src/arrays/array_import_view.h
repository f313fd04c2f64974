#pragma once
// The array import window ("arrayImport"): choose the array and the recording
// folder, check the channel files (order, measurements, idle channels, files
// that are not mono), listen to single files, turn and size the array over its
// drawing and import. Binds to ArrayImportModel; closes its window when the
// import is done or cancelled. Main thread.
#include "arrays/array_import_frame.h"
#include "arrays/array_import_model.h"

#include <memory>

class ArrayStageView;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

class ArrayImportView : public ArrayImportFrame {
  Q_OBJECT

 public:
  // Takes over the model (as its child).
  explicit ArrayImportView(std::unique_ptr<ArrayImportModel> model, QWidget* parent = nullptr);
  ~ArrayImportView() override;
  ArrayImportModel& model() { return *model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildPicker();
  QWidget* buildEditButton();
  QWidget* buildPlacementColumn();
  QWidget* channelRow(qsizetype position, const QString& file);
  void refresh();
  void refreshPicker();
  void refreshList();

  ArrayImportModel* model_;
  bool appeared_ = false;
  QComboBox* picker_ = nullptr;
  QPushButton* dropEmpty_ = nullptr;
  ArrayStageView* stage_ = nullptr;
  QStackedWidget* notice_ = nullptr;
  QLabel* note_ = nullptr;
};
