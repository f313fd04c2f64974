#pragma once
// The DJ tab's horizontal slider with a detent: the shared IsoSlider over a
// DetentMarker whose return hands its values to the same onChange as a drag.
// The caller stores each value and gives it back through setValue. Main
// thread only.
#include "app/value_range.h"
#include "dj/detent_marker.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class IsoSlider;

class IsoSliderDetent final : public QWidget {
  Q_OBJECT
 public:
  // label: shown under the arrow as it stands (no lookup); may be empty. A
  // null ticker drives glides by the program's timer.
  IsoSliderDetent(float value, ClosedRange<float> range, const QColor& tint, float detent, const QString& label,
                  std::function<void(float)> onChange, std::unique_ptr<DetentTicker> ticker = nullptr,
                  QWidget* parent = nullptr);

  void setValue(float value);
  void setTint(const QColor& tint);
  void setLabel(const QString& label) { marker_->setLabel(label); }
  IsoSlider* slider() const { return slider_; }
  DetentMarker* marker() const { return marker_; }

 private:
  IsoSlider* slider_;
  DetentMarker* marker_;
};
