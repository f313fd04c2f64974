#pragma once
// The delivery pack pane of the Tools tab ("delivery"): the header with the
// counts of stems and enabled versions; the drop zone while no stems are
// loaded, else the stem chips (a click marks or unmarks a vocal stem and
// resets the versions; a warning while none is vocal), the versions table
// (tick, name, suffix field, range, content) and the written files; the job
// bar while stems load or versions render (its cancel stops an export); and
// the bar with the base name, the bit depth, pick, reset (Ctrl+R), export
// (Ctrl+E), the report (Ctrl+S) and clear. Stems and folders dropped anywhere
// on the pane or picked replace the stems. It shows its model and forwards the
// user's actions to it. Main thread only.
#include "tools/common/tool_file_list_pane.h"

#include <QUuid>

#include <utility>
#include <vector>

class DeliveryPackModel;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TALVENJobBar;
class ToolDropZone;

class DeliveryPackView : public ToolFileListPane {
  Q_OBJECT
 public:
  explicit DeliveryPackView(DeliveryPackModel& model, QWidget* parent = nullptr);
  DeliveryPackModel& model() const { return *model_; }
  QListWidget& versionsTable() const { return *versions_; }

 private:
  QWidget* buildStems(QWidget* parent);
  QWidget* buildVersions(QWidget* parent);
  QWidget* buildResults(QWidget* parent);
  void buildBar();
  void refresh();
  void fillChips();
  void fillVersions();
  void fillResults();

  DeliveryPackModel* model_;
  QLabel* counts_;
  ToolDropZone* dropZone_;
  QWidget* content_;
  QWidget* noVocal_ = nullptr;
  QHBoxLayout* chips_ = nullptr;
  QListWidget* versions_ = nullptr;
  QWidget* resultsBox_ = nullptr;
  QVBoxLayout* resultRows_ = nullptr;
  TALVENJobBar* jobBar_;
  QLineEdit* baseName_ = nullptr;
  QComboBox* bits_ = nullptr;
  QPushButton* presets_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* json_ = nullptr;
  QPushButton* clear_ = nullptr;
  std::vector<std::pair<QUuid, bool>> shownChips_;  // stem ids and vocal flags on show
  std::vector<QUuid> shownVersions_;
  std::vector<QUuid> shownResults_;
};
