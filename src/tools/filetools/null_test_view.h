#pragma once
// The null test pane of the Tools tab ("null"): the header with the verdict
// badge after a good test, the file slots A and B, the settings card (the two
// matching switches, and the difference slot's lift after a good test), the
// result (five measure tiles and the listening block with the worst spots, or
// the error row), the running test's line and the bar with Clear, JSON
// (Ctrl+S) and Run (Ctrl+R). Listening goes through the A/B player: 1, 2 and
// 3 choose A, matched B and the difference, Space plays and stops, a worst
// spot's button plays from just before it. The player stops when the pane
// goes. It shows its model and forwards the user's actions to it. Main
// thread only.
#include "tools/common/tool_file_list_pane.h"

#include "tools/filetools/null_test.h"

#include <array>
#include <vector>

class ABListenPanel;
class NullMeasureTile;
class NullTestModel;
class NullTestSlot;
class NullVerdictBadge;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SteppedSlider;
class ToolErrorBanner;
class ToolStatusLine;

class NullTestView : public ToolFileListPane {
  Q_OBJECT
 public:
  explicit NullTestView(NullTestModel& model, QWidget* parent = nullptr);
  ~NullTestView() override;
  NullTestModel& model() const { return *model_; }

  void saveReport();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildSettings();
  QWidget* buildResult();
  void refresh();
  void fillWorst();

  NullTestModel* model_;
  NullVerdictBadge* badge_;
  NullTestSlot* slotA_;
  NullTestSlot* slotB_;
  QCheckBox* matchGain_ = nullptr;
  QCheckBox* matchPol_ = nullptr;
  QWidget* lift_ = nullptr;
  SteppedSlider* liftSlider_ = nullptr;
  QLabel* liftValue_ = nullptr;
  QWidget* result_ = nullptr;
  QWidget* tiles_ = nullptr;
  std::array<NullMeasureTile*, 5> tile_{};
  QWidget* listening_ = nullptr;
  ABListenPanel* listen_ = nullptr;
  QWidget* worstRow_ = nullptr;
  QHBoxLayout* worstButtons_ = nullptr;
  std::vector<TLVNullSpot> worstShown_;
  ToolErrorBanner* error_ = nullptr;
  ToolStatusLine* status_;
  QPushButton* clear_;
  QPushButton* json_;
  QPushButton* run_;
};
