#pragma once
// The upmix pane of the Tools tab ("upmix") in the one-file frame, its column
// at most 980 wide: the header (with the source's name once there is one),
// the drop zone while there is no source, else the settings card (layout,
// model and bit-depth pickers and the model's note), the ready note before a
// run, the shares card, meter row and listening block after one (or the
// error banner), the job bar while a job runs, and the action row (write on
// Ctrl+E). What it shows follows the model alone. Main thread only.
#include "tools/common/tool_file_pane.h"

class ABListenPanel;
class QComboBox;
class QLabel;
class TALVENJobBar;
class UpmixMeterRow;
class UpmixModel;
class UpmixSharesCard;

class UpmixView : public ToolFilePane {
  Q_OBJECT
 public:
  // The pane listens through the model's A/B player.
  explicit UpmixView(UpmixModel& model, QWidget* parent = nullptr);

  UpmixModel& model() const { return *model_; }

  // The save panels of the report and of the written file.
  void saveReport();
  void writeUpmix();

 protected:
  void takeSource(const QUrl& url) override;

 private:
  QWidget* header();
  QWidget* settingsCard();
  void refresh();

  UpmixModel* model_;
  QLabel* fileName_ = nullptr;
  ToolDropZone* dropZone_ = nullptr;
  QWidget* settings_ = nullptr;
  QComboBox* layoutPicker_ = nullptr;
  QComboBox* modelPicker_ = nullptr;
  QComboBox* bitsPicker_ = nullptr;
  QLabel* note_ = nullptr;
  QWidget* ready_ = nullptr;
  UpmixSharesCard* shares_ = nullptr;
  UpmixMeterRow* meters_ = nullptr;
  ABListenPanel* listen_ = nullptr;
  ToolErrorBanner* error_ = nullptr;
  TALVENJobBar* jobBar_ = nullptr;
};
