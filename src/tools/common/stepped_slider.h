#pragma once
// A horizontal slider over lower … upper that moves in whole steps from the
// lower end (lower + k × step, the upper end itself as the last step) and
// works in doubles. A value shown from outside sits at its nearest step, or at
// an end when it lies beyond the range, and is never reported back; only the
// user's moves (drag, click, keys) report, with the value of the step reached.
// A field stored in single precision narrows what it receives itself, so a
// value off the grid (0.85 between 0.84 and 0.86) stays as stored until the
// user moves the slider. Main thread only.
#include <QSlider>

#include <functional>

class SteppedSlider : public QSlider {
  Q_OBJECT
 public:
  SteppedSlider(double lower, double upper, double step, std::function<void(double)> onMove,
                QWidget* parent = nullptr);

  // Places the thumb for a stored value without reporting it.
  void showValue(double value);
  // The value of the step the thumb stands at.
  double stepValue() const { return valueOfStep(value()); }
  double lower() const { return lower_; }
  double upper() const { return upper_; }

 private:
  double valueOfStep(int k) const;

  double lower_;
  double upper_;
  double step_;
  std::function<void(double)> onMove_;
  bool showing_ = false;
};
