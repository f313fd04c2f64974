#pragma once
// The fold optimizer's pane of the Tools tab ("fold") in the one-file frame,
// its column at most 1000 wide: the header (with the file block once a file
// is taken), the drop zone while there is none, else the settings card, the
// expert card while it is open, the ready note before a run and the result
// blocks after one (or the error banner), the progress block while a job
// runs, and the action row (write on Ctrl+E). After a run the verdict card,
// the result table and the before/after listening show (the plain fold-down
// against the result on the A/B player). What it shows follows the model and
// the player alone. Main thread only.
#include "tools/common/tool_file_pane.h"

class ABListenPanel;
class FoldExpertCard;
class FoldModel;
class FoldResultTable;
class FoldSettingsCard;
class FoldVerdictSummary;
class QLabel;
class ToolStatusLine;

class FoldView : public ToolFilePane {
  Q_OBJECT
 public:
  // player: the A/B player the listening goes through.
  FoldView(FoldModel& model, TALVENABPlayer& player, QWidget* parent = nullptr);

  FoldModel& model() const { return *model_; }

  // The action row's actions.
  void clear();
  void run();
  void saveReport();
  void writeFolded();
  // Loads the plain fold-down (when there is one) and the result into the player.
  void loadABSlots();

 protected:
  void takeSource(const QUrl& url) override;

 private:
  QWidget* header();
  void buildResultFrames();
  void refresh();

  FoldModel* model_;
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
  ToolErrorBanner* errorBanner_ = nullptr;
  FoldVerdictSummary* summary_ = nullptr;
  FoldResultTable* table_ = nullptr;
  ABListenPanel* listen_ = nullptr;
  ToolStatusLine* progress_ = nullptr;
};
