#pragma once
// The fold optimizer's pane of the Tools tab ("fold"): a vertical scroll view
// on "base" holding one column at most 1000 wide: the header (with the file
// block once a file is taken), the drop zone while there is none, else the
// settings card, the expert card while it is open, the ready note before a
// run and the result blocks after one (or the error banner), the progress
// block while a job runs, and the action row. The whole pane takes a dropped
// file or folder as the source (the first of the items); the pick buttons
// offer audio files. What it shows follows the model alone. When the pane
// goes (another pane, another tab) the A/B player stops. Main thread only.
#include <QUrl>
#include <QWidget>

class FoldExpertCard;
class FoldModel;
class FoldSettingsCard;
class QLabel;
class TALVENABPlayer;
class ToolCard;
class ToolDropZone;
class ToolPane;
class ToolStatusLine;

class FoldView : public QWidget {
  Q_OBJECT
 public:
  // Without a model the pane makes its own over the shared profile store;
  // without a player it listens through the shared A/B player.
  explicit FoldView(FoldModel* model = nullptr, TALVENABPlayer* player = nullptr, QWidget* parent = nullptr);
  ~FoldView() override;

  FoldModel& model() const { return *model_; }
  TALVENABPlayer& player() const { return player_; }

  // The open panel for one audio file; a chosen file is taken, a cancel changes nothing.
  void pickFile();
  // The first item of a drop becomes the source, whatever it is; an empty drop is refused (false).
  bool handleDrop(const QList<QUrl>& urls);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* header();
  QWidget* readyNote();
  void buildResultFrames();
  QWidget* actionRow();
  void refresh();

  FoldModel* model_;
  TALVENABPlayer& player_;
  ToolPane* column_ = nullptr;
  QWidget* fileBlock_ = nullptr;
  QLabel* fileName_ = nullptr;
  QLabel* layout_ = nullptr;
  ToolDropZone* dropZone_ = nullptr;
  FoldSettingsCard* settings_ = nullptr;
  FoldExpertCard* expert_ = nullptr;
  QWidget* readyNote_ = nullptr;
  ToolCard* verdictCard_ = nullptr;
  ToolCard* resultTable_ = nullptr;
  QWidget* listenColumn_ = nullptr;
  ToolCard* errorBanner_ = nullptr;
  ToolStatusLine* progress_ = nullptr;
};
