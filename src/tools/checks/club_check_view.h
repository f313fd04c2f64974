#pragma once
// The club check pane of the Tools tab ("club"): the header with the verdict
// badge while a result shows; the drop zone while there is no file, the
// error row for a failed run, or the result: five metric cards, the band
// table with its correlation bars, the findings, and the listening block (the
// five versions on the A/B player, with the crossover menu); then the running
// job's line and the bar with the length, Pick, Run (Ctrl+R), JSON (Ctrl+S)
// and Clear. Keys while the focus is in the pane: 1-5 choose a version, Space
// plays and stops. In the one-file frame, its column filling the pane; each
// dropped file in turn goes to the model. The player stops when the pane
// goes. It shows its model and forwards the user's actions to it. Main
// thread only.
#include "tools/common/tool_file_pane.h"

#include <QUuid>

#include <vector>

class ABListenPanel;
class ClubCheckModel;
class ClubMetricCard;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ToolStatusLine;
class ToolVerdictBadge;

class ClubCheckView : public ToolFilePane {
  Q_OBJECT
 public:
  // The pane listens through the model's A/B player.
  explicit ClubCheckView(ClubCheckModel& model, QWidget* parent = nullptr);
  ClubCheckModel& model() const { return *model_; }

 protected:
  void takeSource(const QUrl& url) override;

 private:
  QWidget* buildErrorRow();
  QWidget* buildResults();
  QWidget* buildBands();
  QWidget* buildFindings();
  QWidget* buildListening();
  void buildBar();
  void refresh();
  void fillRows();

  ClubCheckModel* model_;
  ToolVerdictBadge* badge_;
  ToolDropZone* dropZone_;
  ToolCard* errorRow_;
  QLabel* errorText_;
  QWidget* results_;
  std::vector<ClubMetricCard*> cards_;
  QVBoxLayout* bandRows_;
  QVBoxLayout* findingRows_;
  QScrollArea* findings_;
  std::vector<QUuid> rowsShown_;  // the bands and findings the rows show
  ABListenPanel* listen_;
  QComboBox* crossover_;
  QWidget* filler_;
  ToolStatusLine* status_;
  QComboBox* length_;
  QLabel* warning_;
  QPushButton* run_;
  QPushButton* json_;
  QPushButton* clear_;
};
