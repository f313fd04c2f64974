#pragma once
// The fold pane's expert card: a hint over five rows of sliders, each editing
// one field of the settings in the field's unit and showing the stored value
// as stored (also off the slider's steps or beyond its range). The limiter
// rows show while multiband limiting is on, the binaural rows while the target
// is "binaural"; hiding a row changes none of its fields. Main thread only.
#include "tools/common/tool_pane_parts.h"
#include "tools/fold/fold_expert_controls.h"

#include <array>

class FoldModel;
class SteppedSlider;

class FoldExpertCard : public ToolCard {
  Q_OBJECT
 public:
  explicit FoldExpertCard(FoldModel& model, QWidget* parent = nullptr);

 private:
  QWidget* controlColumn(const FoldExpertControl& control, QWidget* parent);
  void refresh();

  FoldModel& model_;
  std::array<QWidget*, foldExpertRowCount> rows_{};
  std::array<SteppedSlider*, foldExpertControls.size()> sliders_{};
  std::array<QLabel*, foldExpertControls.size()> values_{};
};
