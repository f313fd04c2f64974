/*
 * Places a fixed-size vertical slider in a row and, if asked, a mark column of the same height
 * before or after it. Values pass straight through: changes go from the slider to the callback,
 * and setValue goes to the slider.
 */
#include "app/fader_vertical.h"

#include "app/iso_slider.h"

#include <QHBoxLayout>
#include <cmath>
#include <utility>

namespace {
constexpr int kMarkColumnWidth = 24;  // of a labelled mark column beside a fader
}  // namespace

FaderVertical::FaderVertical(float value, ClosedRange<float> range, const QColor& tint,
                             std::optional<ScaleSide> scaleSide, bool showLabels, double height, double width,
                             std::function<void(float)> onChange, QWidget* parent)
    : QWidget(parent) {
  // Rounded up to whole pixels, so 120.5 becomes 121.
  const int h = static_cast<int>(std::ceil(height));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the caller gives the fader its length
  // Dereferences scaleSide, so it may run only behind the comparisons below, which are false for
  // an empty optional.
  const auto column = [&] {
    auto* marks = new MeterScale(*scaleSide, showLabels, QColor(255, 255, 255, 77), this, kMarkColumnWidth);
    marks->setFixedHeight(h);
    row->addWidget(marks, 0, Qt::AlignVCenter);
  };
  if (scaleSide == ScaleSide::left) column();
  slider_ = new IsoSlider(value, range, tint, std::move(onChange), Qt::Vertical, this);
  slider_->setFixedSize(static_cast<int>(std::ceil(width)), h);
  row->addWidget(slider_, 0, Qt::AlignVCenter);
  if (scaleSide == ScaleSide::right) column();
}

void FaderVertical::setValue(float value) { slider_->setValue(value); }
