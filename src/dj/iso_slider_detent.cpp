/*
 * Stacks a slider over its detent marker and passes each value and tint to both; a value that
 * starts in one reaches the other only when the owner, told through onChange, calls setValue.
 */
#include "dj/iso_slider_detent.h"

#include "app/iso_slider.h"

#include <QVBoxLayout>

#include <utility>

IsoSliderDetent::IsoSliderDetent(float value, ClosedRange<float> range, const QColor& tint, float detent,
                                 const QString& label, std::function<void(float)> onChange,
                                 std::unique_ptr<DetentTicker> ticker, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The slider takes a copy of onChange, because the marker is given the original by move; the
  // slider must therefore be made first.
  slider_ = new IsoSlider(value, range, tint, onChange, Qt::Horizontal, this);
  marker_ = new DetentMarker(value, detent, range, tint, label, std::move(onChange), std::move(ticker), this);
  column->addWidget(slider_);
  column->addWidget(marker_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IsoSliderDetent::setValue(float value) {
  slider_->setValue(value);
  marker_->setValue(value);
}

void IsoSliderDetent::setTint(const QColor& tint) {
  slider_->setTint(tint);
  marker_->setTint(tint);
}
