#pragma once
// The fold optimizer's pane of the Tools tab ("fold"): a vertical scroll view
// on "base" holding one column at most 1000 wide: the header (with the file
// block once a file is taken), the drop zone while there is none, else the
// settings card, the expert card while it is open, the ready note before a
// run and the result blocks after one (or the error banner), the progress
// block while a job runs, and the action row. The whole pane takes a dropped
// file or folder as the source (the first of the items); the pick buttons
// offer audio files. After a run the verdict card, the result table and the
// before/after listening show (the plain fold-down against the result on the
// A/B player), or the error banner. The action row picks, clears, saves the
// report (Ctrl+S), writes the folded file (Ctrl+E) and runs (Ctrl+R) while
// the focus is in the pane. What it shows follows the model and the player
// alone. When the pane goes (another pane, another tab) the A/B player stops.
// Main thread only.
#include <QUrl>
#include <QWidget>

class ABListenPanel;
class FoldExpertCard;
class FoldModel;
class FoldResultTable;
class FoldSettingsCard;
class FoldVerdictSummary;
class QLabel;
class QPushButton;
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

  // The action row's actions.
  void clear();
  void run();
  void saveReport();
  void writeFolded();
  // Loads the plain fold-down (when there is one) and the result into the player.
  void loadABSlots();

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
  FoldVerdictSummary* summary_ = nullptr;
  FoldResultTable* table_ = nullptr;
  ABListenPanel* listen_ = nullptr;
  QLabel* errorText_ = nullptr;
  ToolStatusLine* progress_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* json_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* run_ = nullptr;
};
