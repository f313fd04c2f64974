#pragma once
// The ZM-1 import window ("zyliaImport"): pick a recording folder, check and
// fix which file is which capsule, turn and size the array over its drawing,
// listen to single files and import. Binds to ZyliaImportModel; closes its
// window when the import is done or cancelled. Main thread.
#include "arrays/array_import_frame.h"

class EditProject;
class ZyliaImportModel;
class ZyliaStageView;

class ZyliaImportView : public ArrayImportFrame {
  Q_OBJECT

 public:
  explicit ZyliaImportView(EditProject& edit, QWidget* parent = nullptr);
  ~ZyliaImportView() override;
  ZyliaImportModel& model() { return *model_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  ZyliaImportView(ZyliaImportModel* model, QWidget* parent);
  QWidget* buildSettingsColumn();
  QWidget* fileRow(qsizetype position, const QString& file);
  void refresh();

  ZyliaImportModel* model_;
  ZyliaStageView* stage_ = nullptr;
};
