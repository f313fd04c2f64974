#pragma once
// An upright IsoSlider (lower bound at the bottom) in a box, with an optional
// column of dB marks on either side. The caller stores each value handed to
// onChange and gives it back through setValue. Main thread only.
#include "app/meter_scale.h"
#include "app/value_range.h"

#include <QWidget>
#include <functional>
#include <optional>

class IsoSlider;

class FaderVertical : public QWidget {
  Q_OBJECT
 public:
  // scaleSide: side of the mark column, none for no column; height and width:
  // the fader's length and the width of its box.
  FaderVertical(float value, ClosedRange<float> range, const QColor& tint, std::optional<ScaleSide> scaleSide,
                bool showLabels, double height, double width, std::function<void(float)> onChange,
                QWidget* parent = nullptr);

  void setValue(float value);
  IsoSlider* slider() const { return slider_; }

 private:
  IsoSlider* slider_;
};
