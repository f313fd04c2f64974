#pragma once
// The upmix pane of the Tools tab ("upmix"): a vertical scroll view on "base"
// holding one column at most 980 wide: the header (with the source's name once
// there is one), the drop zone while there is no source, else the settings
// card (layout, model and bit-depth pickers and the model's note), the ready
// row before a run, the shares card, meter row and listening block after one
// (or the error row), the job bar while a job runs, and the button row (pick,
// clear, JSON on Ctrl+S, write on Ctrl+E, run on Ctrl+R). The whole pane takes
// the first item of a drop as the source. What it shows follows the model
// alone. When the pane goes the A/B player stops. Main thread only.
#include <QUrl>
#include <QWidget>

class ABListenBlock;
class QComboBox;
class QLabel;
class QPushButton;
class TALVENABPlayer;
class TALVENJobBar;
class ToolCard;
class ToolDropZone;
class ToolPane;
class UpmixMeterRow;
class UpmixModel;
class UpmixSharesCard;

class UpmixView : public QWidget {
  Q_OBJECT
 public:
  // Without a model the pane makes its own over the shared A/B player.
  explicit UpmixView(UpmixModel* model = nullptr, QWidget* parent = nullptr);
  ~UpmixView() override;

  UpmixModel& model() const { return *model_; }

  // The open panel for one audio file; a chosen file becomes the source.
  void pickSource();
  // The first item of a drop becomes the source, whatever it is; an empty drop is refused (false).
  bool handleDrop(const QList<QUrl>& urls);
  // The save panels of the report and of the written file.
  void saveReport();
  void writeUpmix();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* header();
  QWidget* settingsCard();
  QWidget* readyRow();
  QWidget* errorRow();
  QWidget* buttonRow();
  void refresh();

  UpmixModel* model_;
  ToolPane* column_ = nullptr;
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
  ABListenBlock* listen_ = nullptr;
  ToolCard* error_ = nullptr;
  QLabel* errorText_ = nullptr;
  TALVENJobBar* jobBar_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* json_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* run_ = nullptr;
};
