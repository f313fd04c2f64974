/*
 * Keeps the QSlider's position as a whole number of steps and converts to and from doubles at the
 * edges, with showing_ muting the report while showValue moves the thumb.
 */
#include "tools/common/stepped_slider.h"

#include <algorithm>
#include <cmath>

SteppedSlider::SteppedSlider(double lower, double upper, double step, std::function<void(double)> onMove,
                             QWidget* parent)
    : QSlider(Qt::Horizontal, parent), lower_(lower), upper_(upper), step_(step), onMove_(std::move(onMove)) {
  setRange(0, static_cast<int>(std::lround((upper - lower) / step)));
  connect(this, &QSlider::valueChanged, this, [this](int k) {
    if (!showing_ && onMove_) onMove_(valueOfStep(k));
  });
}

void SteppedSlider::showValue(double value) {
  // NaN and infinities go to step 0; the clamp comes before the cast, since casting an
  // out-of-range double to int is undefined.
  const double steps = std::isfinite(value) ? std::round((value - lower_) / step_) : 0.0;
  const int k = static_cast<int>(std::clamp(steps, 0.0, static_cast<double>(maximum())));
  showing_ = true;
  setValue(k);
  showing_ = false;
}

double SteppedSlider::valueOfStep(int k) const {
  // The last step is the upper end exactly, free of the sum's rounding (-3 + 29 × 0.1 is not -0.1).
  return k >= maximum() ? upper_ : lower_ + k * step_;
}
