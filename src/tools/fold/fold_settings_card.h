#pragma once
// The fold pane's settings card: the target segments, the reference profile
// pop-up (the store's profiles by name, following its list), the loudness
// target slider with its value, the multiband and expert switches and the
// mode line (the stereo source's note after its run, else "from layout to
// target"). Every control edits the model and shows it; none is ever disabled.
// Main thread only.
#include "tools/common/tool_pane_parts.h"

class FoldModel;
class InspectorMenuPicker;
class InspectorSegments;
class QCheckBox;
class QLabel;
class SteppedSlider;

class FoldSettingsCard : public ToolSettingsCard {
  Q_OBJECT
 public:
  explicit FoldSettingsCard(FoldModel& model, QWidget* parent = nullptr);

 private:
  QWidget* targetColumn();
  QWidget* profileColumn();
  QWidget* lufsColumn();
  QWidget* optionsRow();
  void fillProfiles();
  void refresh();

  FoldModel& model_;
  InspectorSegments* target_ = nullptr;
  InspectorMenuPicker* profile_ = nullptr;
  SteppedSlider* lufs_ = nullptr;
  QLabel* lufsValue_ = nullptr;
  QCheckBox* multiband_ = nullptr;
  QCheckBox* expert_ = nullptr;
  QLabel* mode_ = nullptr;
};
