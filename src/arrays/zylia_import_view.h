#pragma once
// The ZM-1 import window ("zyliaImport"): pick a recording folder, check and
// fix which file is which capsule, turn and size the array over its drawing,
// listen to single files and import. Binds to ZyliaImportModel; closes its
// window when the import is done or cancelled. Main thread.
#include <QWidget>

class EditProject;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class ZyliaImportModel;
class ZyliaStageView;

class ZyliaImportView : public QWidget {
  Q_OBJECT

 public:
  explicit ZyliaImportView(EditProject& edit, QWidget* parent = nullptr);
  ~ZyliaImportView() override;
  ZyliaImportModel& model() { return *model_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildFileColumn();
  QWidget* buildSettingsColumn();
  QWidget* buildBottomBar();
  QWidget* angleRow(const char* label, const char* help, const char* name, double (ZyliaImportModel::*get)() const,
                    void (ZyliaImportModel::*set)(double), void (ZyliaImportModel::*snap)());
  void refresh();
  void refreshList();
  void closeWindow();

  ZyliaImportModel* model_;
  QPushButton* resetOrder_ = nullptr;
  QStackedWidget* listStack_ = nullptr;
  QListWidget* list_ = nullptr;
  ZyliaStageView* stage_ = nullptr;
  QSlider* size_ = nullptr;
  QLabel* sizeValue_ = nullptr;
  QLabel* radius_ = nullptr;
  QLabel* noWorld_ = nullptr;
  QLabel* status_ = nullptr;
  QWidget* spinner_ = nullptr;
  QPushButton* import_ = nullptr;
  bool rebuildingList_ = false;
};
