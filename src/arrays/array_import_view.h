#pragma once
// The array import window ("arrayImport"): choose the array and the recording
// folder, check the channel files (order, measurements, idle channels, files
// that are not mono), listen to single files, turn and size the array over its
// drawing and import. Binds to ArrayImportModel; closes its window when the
// import is done or cancelled. Main thread.
#include "arrays/array_import_model.h"

#include <QWidget>

class ArrayStageView;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;

class ArrayImportView : public QWidget {
  Q_OBJECT

 public:
  ArrayImportView(EditProject& edit, ArrayImportModel::Presets presets,
                  std::function<void(const QString& id)> openWindow, QWidget* parent = nullptr);
  ~ArrayImportView() override;
  ArrayImportModel& model() { return *model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildChannelColumn();
  QWidget* buildPlacementColumn();
  QWidget* buildFooter();
  QWidget* angleRow(const char* key, const char* help, const char* name, double (ArrayImportModel::*get)() const,
                    void (ArrayImportModel::*set)(double), void (ArrayImportModel::*snap)());
  QWidget* channelRow(qsizetype position, const QString& file);
  void refresh();
  void refreshPicker();
  void refreshList();
  void closeWindow();

  ArrayImportModel* model_;
  bool appeared_ = false;
  QLabel* sub_ = nullptr;
  QComboBox* picker_ = nullptr;
  QPushButton* dropEmpty_ = nullptr;
  QPushButton* resetOrder_ = nullptr;
  QStackedWidget* listStack_ = nullptr;
  QListWidget* list_ = nullptr;
  ArrayStageView* stage_ = nullptr;
  QStackedWidget* notice_ = nullptr;
  QLabel* note_ = nullptr;
  QSlider* size_ = nullptr;
  QLabel* sizeValue_ = nullptr;
  QLabel* radius_ = nullptr;
  QLabel* noWorld_ = nullptr;
  QLabel* status_ = nullptr;
  QWidget* spinner_ = nullptr;
  QPushButton* import_ = nullptr;
  bool rebuildingList_ = false;
};
