#pragma once
// The slicer pane of the Tools tab ("slicer"): the header with the found
// badge; the drop zone while no recordings are listed, else the settings
// (seven decimal fields, the time format, the frame rate for timecode labels,
// the bit depth, the name example) over the table of jobs; the running job's
// line; and the bar with the written notice, pick, Clear, Scan (Ctrl+R), Logs
// (Ctrl+S) and Write (Ctrl+E, the main action). Recordings and folders
// dropped anywhere on the pane or picked are added. It shows its model and
// forwards the user's actions to it. Main thread only.
#include "tools/common/tool_file_list_pane.h"

#include <QUuid>

#include <vector>

class InspectorMenuPicker;
class InspectorSegments;
class MiddleElidedLabel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SlicerModel;
class StemDocBadge;
class ToolDropZone;
class ToolStatusLine;
class ToolSymbolLabel;
struct TLVCutJob;
struct TLVCutSetup;

class SlicerView : public ToolFileListPane {
  Q_OBJECT
 public:
  explicit SlicerView(SlicerModel& model, QWidget* parent = nullptr);
  SlicerModel& model() const { return *model_; }
  // The table's lines, in job order.
  QListWidget& table() const { return *list_; }

 private:
  // A decimal field of the settings: its caption, the field, its unit.
  struct Field {
    QLineEdit* edit;
    double (*get)(const TLVCutSetup&);
    void (*set)(TLVCutSetup&, double);
  };
  QWidget* buildSettings();
  QWidget* buildTable();
  void buildBar();
  QWidget* decimalField(const QString& key, const QString& unit, Field field, QWidget* parent);
  void takeField(const Field& field);
  void refresh();
  void fillTable();

  SlicerModel* model_;
  StemDocBadge* badge_;
  ToolDropZone* dropZone_;
  QWidget* settings_ = nullptr;
  std::vector<Field> fields_;
  InspectorSegments* timeFormat_ = nullptr;
  QWidget* fpsColumn_ = nullptr;
  InspectorMenuPicker* fps_ = nullptr;
  InspectorMenuPicker* bits_ = nullptr;
  MiddleElidedLabel* example_ = nullptr;
  QWidget* tableBox_ = nullptr;
  QListWidget* list_ = nullptr;
  std::vector<QUuid> shownIds_;
  ToolStatusLine* status_;
  ToolSymbolLabel* writtenSymbol_ = nullptr;
  QLabel* writtenText_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* scan_ = nullptr;
  QPushButton* report_ = nullptr;
  QPushButton* write_ = nullptr;
};
