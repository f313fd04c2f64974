#pragma once
// The codec check pane of the Tools tab ("codec"): the header with the
// source's name, the drop zone while there is no source, then the preset
// tiles (a sideways row), the result table with its verdicts, the listening
// block (source, coded and difference on the A/B player, with a blind test
// of letters A and B), the running job's line and the bar with the length,
// Pick, Run (Ctrl+R) and Clear. Keys while the focus is in the pane: 1-3
// choose a version, Space plays and stops, B switches the blind test, and
// ←/→ answer A or B in it (before the result list takes the arrows). In the
// one-file frame, its column filling the pane; each dropped file in turn goes
// to the model. The player stops when the pane goes. It shows its model and
// forwards the user's actions to it. Main thread only.
#include "tools/common/tool_file_pane.h"

#include "tools/checks/codec_check.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class ABListenPanel;
class CodecCheckModel;
class CodecPresetTile;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class ToolStatusLine;

class CodecCheckView : public ToolFilePane {
  Q_OBJECT
 public:
  // The pane listens through the model's A/B player.
  explicit CodecCheckView(CodecCheckModel& model, QWidget* parent = nullptr);
  CodecCheckModel& model() const { return *model_; }

 protected:
  void takeSource(const QUrl& url) override;

 private:
  QWidget* buildPresetRow();
  QWidget* buildResults();
  QWidget* buildListening();
  QWidget* buildBlindRow();
  void addKeys();
  void refresh();
  void fillResults();
  void showBlind();

  CodecCheckModel* model_;
  QLabel* sourceName_;
  ToolDropZone* dropZone_;
  QScrollArea* presetRow_;
  std::map<std::string, CodecPresetTile*> tiles_;
  QWidget* results_;
  QListWidget* list_;
  std::vector<TLVCodecResult> resultsShown_;
  QWidget* listening_;
  ABListenPanel* listen_;
  QCheckBox* blind_;
  QWidget* blindRow_;
  QLabel* score_;
  QLabel* blindMsg_;
  bool blindShown_ = false;
  std::array<int, 2> mapShown_{0, 1};
  QWidget* filler_;
  ToolStatusLine* status_;
  QComboBox* length_;
  QPushButton* run_;
  QPushButton* clear_;
};
