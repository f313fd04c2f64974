#pragma once
// The Convert tab's pane "convert", the front of the batch conversion: the
// header with the chosen source, the drop zone (no source yet) or the source
// card with the mode picker, the output card, the settings card (rate, sample
// format, dither), the run bar (run on Ctrl+Return while it may, the job bar
// with "done/total", the link to the test window) and the last run's results.
// The pane binds to the tab's model and keeps no state of its own, so a pane
// built anew shows the same sources, settings, rows and a run still going.
// Parts carry object names ("sourceText", "dropZone", "sourceCard", "srcMode",
// "pickSource", "convh_clear_src", "outputText", "rate", "format", "dither",
// "run", "jobBar", "convh_verify", "results"). Main thread only.
#include <QScrollArea>
#include <QWidget>

class ConvertHubModel;
class ConvertResults;
class InspectorMenuPicker;
class InspectorSegments;
class MiddleElidedLabel;
class QPushButton;
class TALVENJobBar;
class ToolDropZone;
class ToolSettingsCard;

class ConvertPane : public QWidget {
  Q_OBJECT
 public:
  explicit ConvertPane(ConvertHubModel& model, QWidget* parent = nullptr);

 private:
  QWidget* buildSourceCard();
  QWidget* buildOutputCard();
  QWidget* buildSettingsCard();
  QWidget* buildRunBar();
  void refresh();
  void refreshResults();

  ConvertHubModel& m_;
  MiddleElidedLabel* headerSource_;
  ToolDropZone* dropZone_;
  ToolSettingsCard* sourceCard_ = nullptr;
  InspectorSegments* mode_ = nullptr;
  QPushButton* pickSource_ = nullptr;
  MiddleElidedLabel* sourceText_ = nullptr;
  MiddleElidedLabel* outputText_ = nullptr;
  InspectorMenuPicker* rate_ = nullptr;
  InspectorMenuPicker* format_ = nullptr;
  InspectorSegments* dither_ = nullptr;
  QPushButton* run_ = nullptr;
  TALVENJobBar* jobBar_ = nullptr;
  ConvertResults* results_;
};

// The convert pane's vertical scroll view, which takes drops of files and
// folders anywhere on it: the dropped items in file-name order go to the
// model's acceptDrop and their number to the log. Nothing is highlighted while
// dragging; a drop without local files changes nothing and logs nothing.
class ConvertDropScroll : public QScrollArea {
  Q_OBJECT
 public:
  explicit ConvertDropScroll(ConvertHubModel& model, QWidget* parent = nullptr);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  ConvertHubModel& m_;
};
