/*
 * Shows the rig's three cut values as sliders and passes changes on to the gain computation. A
 * moved slider only calls the rig's setter; the rig's changed signal then updates label and slider
 * and, while the row is visible, publishes the value and asks for new gains. Changes from
 * elsewhere take the same path.
 */
#include "mixing/rig_sheet_cut_zones.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/rig_state.h"
#include "engine/speaker_rig.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kValueWidth = 54;
const QColor kTint(125, 92, 255);  // sRGB 0.49, 0.36, 1.0

// Gathers what differs between the axes, the rig's getter, setter and signal and the atomic the
// cut is published in, so that one loop can serve all three.
struct Axis {
  char letter;
  float (SpeakerRig::*get)() const;
  void (SpeakerRig::*set)(float);
  void (SpeakerRig::*changed)();
  std::atomic<float>* published;
};

const std::array<Axis, 3>& axes() {
  static const std::array<Axis, 3> all = {{
      {'X', &SpeakerRig::cutX, &SpeakerRig::setCutX, &SpeakerRig::cutXChanged, &rigCutX},
      {'Y', &SpeakerRig::cutY, &SpeakerRig::setCutY, &SpeakerRig::cutYChanged, &rigCutY},
      {'Z', &SpeakerRig::cutZ, &SpeakerRig::setCutZ, &SpeakerRig::cutZChanged, &rigCutZ},
  }};
  return all;
}

}  // namespace

RigSheetCutZones::RigSheetCutZones(SpeakerRig& rig, std::function<void()> refreshAllGains, QWidget* parent)
    : QWidget(parent), rig_(rig), refreshAllGains_(std::move(refreshAllGains)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  title_ = new QLabel(this);
  title_->setFont(pointFont(11, QFont::DemiBold));
  column->addWidget(title_);
  for (int a = 0; a < 3; ++a) {
    auto* row = new QHBoxLayout;
    auto* value = new QLabel(this);
    value->setFont(monospacedFont(10));
    value->setFixedWidth(kValueWidth);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, kSliderSteps);
    // The slider's full range stands for 0 to 1, so an arrow key moves the cut by 0.01, the last
    // digit the label shows, and a page step by 0.10.
    slider->setSingleStep(kSliderSteps / 100);
    slider->setPageStep(kSliderSteps / 10);
    slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }")
                              .arg(kTint.name()));
    row->addWidget(value);
    row->addWidget(slider, 1);
    column->addLayout(row);
    values_[size_t(a)] = value;
    sliders_[size_t(a)] = slider;
    const Axis& axis = axes()[size_t(a)];
    connect(slider, &QSlider::valueChanged, this,
            [this, axis](int steps) { (rig_.*axis.set)(float(steps) / float(kSliderSteps)); });
    connect(&rig_, axis.changed, this, [this, a] {
      showAxis(a);
      // While hidden, the row still follows the rig but publishes nothing.
      if (isVisible()) publishAxis(a);
    });
    showAxis(a);
  }
  hint_ = new QLabel(this);
  hint_->setWordWrap(true);
  hint_->setFont(pointFont(10));
  column->addWidget(hint_);
  keepStyled(*this, [this] { applyTexts(); });
}

void RigSheetCutZones::applyTexts() {
  title_->setText(localized(QStringLiteral("rig_cuts")));
  setTextColour(title_, withOpacity(Qt::white, 0.55));
  hint_->setText(localized(QStringLiteral("rig_cut_hint")));
  // The hint is fainter than the title: 0.55 * 0.7 = 0.385 opacity.
  setTextColour(hint_, withOpacity(Qt::white, 0.55 * 0.7));
  for (QLabel* value : values_) setTextColour(value, withOpacity(Qt::white, 0.55));
}

void RigSheetCutZones::showAxis(int axis) {
  const Axis& a = axes()[size_t(axis)];
  const float value = (rig_.*a.get)();
  // With a point whatever the locale: asprintf formats in the C locale.
  values_[size_t(axis)]->setText(QString::asprintf("%c  %.2f", a.letter, double(value)));
  // Without the blocker, setValue would send the value rounded to a slider step back into the rig.
  // A value that is not finite puts the slider at 0, as lround has no defined result for it; one
  // beyond the range, such as 1.50, stops at the end while the label shows it in full.
  const QSignalBlocker quiet(sliders_[size_t(axis)]);
  sliders_[size_t(axis)]->setValue(std::isfinite(value) ? int(std::lround(value * kSliderSteps)) : 0);
}

// The store comes before the refresh, so gains computed from the atomic see the new cut. Relaxed
// order makes the single value atomic but orders no other data with it.
void RigSheetCutZones::publishAxis(int axis) {
  axes()[size_t(axis)].published->store((rig_.*axes()[size_t(axis)].get)(), std::memory_order_relaxed);
  if (refreshAllGains_) refreshAllGains_();
}
