#pragma once
// The ZM-1 import window ("zyliaImport"): pick a recording folder, check and
// fix which file is which capsule, turn and size the array over its drawing,
// listen to single files and import. Binds to ZyliaImportModel; closes its
// window when the import is done or cancelled. Main thread.
#include "arrays/array_import_frame.h"

#include <memory>

class ZyliaImportModel;
class ZyliaStageView;

class ZyliaImportView : public ArrayImportFrame {
  Q_OBJECT

 public:
  // Takes over the model (as its child).
  explicit ZyliaImportView(std::unique_ptr<ZyliaImportModel> model, QWidget* parent = nullptr);
  ~ZyliaImportView() override;
  ZyliaImportModel& model() { return *model_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildSettingsColumn();
  QWidget* fileRow(qsizetype position, const QString& file);
  void refresh();

  ZyliaImportModel* model_;
  ZyliaStageView* stage_ = nullptr;
};
