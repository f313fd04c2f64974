#pragma once
// The speaker-rig sheet's cut zones: a slider from 0 to 1 per axis for the
// rig's cut values, with the value written "X  0.50" beside it. A change of a
// rig value while the sheet is shown (by the slider or by loading a rig)
// reaches the mixer at once: the program-wide cut value is set and every
// object's gains are computed again. The rig file takes the values on the next
// save. Main thread.
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QSlider;
class SpeakerRig;

class RigSheetCutZones : public QWidget {
  Q_OBJECT
 public:
  // Slider steps over 0 … 1, fine enough to move it as if it had none.
  static constexpr int kSliderSteps = 10000;

  // refreshAllGains: the mixer recomputes the gains of every playing object.
  RigSheetCutZones(SpeakerRig& rig, std::function<void()> refreshAllGains, QWidget* parent = nullptr);

  // Axis 0, 1, 2 = x, y, z.
  QLabel* valueText(int axis) const { return values_[size_t(axis)]; }
  QSlider* slider(int axis) const { return sliders_[size_t(axis)]; }

 private:
  void applyTexts();
  void showAxis(int axis);
  void publishAxis(int axis);

  SpeakerRig& rig_;
  std::function<void()> refreshAllGains_;
  QLabel* title_;
  QLabel* hint_;
  std::array<QLabel*, 3> values_{};
  std::array<QSlider*, 3> sliders_{};
};
