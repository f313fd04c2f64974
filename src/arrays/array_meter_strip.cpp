/*
 * Shows channel levels as a centred row of columns, each a bar with an optional number. setLevels
 * rebuilds the row only when the channel count changes and otherwise pushes the values into the
 * existing bars; a resize keeps the columns and only fixes new widths. columns_ and bars_ stay
 * parallel, one entry per channel.
 */
#include "arrays/array_meter_strip.h"

#include "app/meter_bar.h"
#include "arrays/array_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 12, kSpacing = 3, kNumberPixels = 8;
constexpr float kBarClip = 0.9f;

}  // namespace

ArrayMeterStrip::ArrayMeterStrip(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
  row_->setContentsMargins(kMargin, 0, kMargin, 0);
  row_->setSpacing(kSpacing);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  rebuild(1);
}

int ArrayMeterStrip::barWidth(int stripWidth, int count) {
  // A strip 400 wide gives 16 channels 376 / 16 − 3 = 20.5, floored to 20; 64 channels would get
  // 2.875 and are raised to 6.
  const double w = double(stripWidth - 2 * kMargin) / double(std::max(count, 1)) - kSpacing;
  return int(std::floor(std::min(std::max(w, 6.0), 22.0)));
}

void ArrayMeterStrip::setLevels(const std::vector<float>& levels, const std::vector<float>& peaks) {
  const size_t count = std::max<size_t>(levels.size(), 1);
  if (count != bars_.size()) rebuild(count);
  for (size_t c = 0; c < bars_.size(); ++c) {
    bars_[c]->setLevel(c < levels.size() ? levels[c] : 0.0f);
    bars_[c]->setPeak(c < peaks.size() ? peaks[c] : 0.0f);
  }
}

void ArrayMeterStrip::rebuild(size_t count) {
  // Each column owns its bar and number as child widgets, so deleting it leaves the pointers in
  // bars_ and numbers_ dangling until they are cleared below.
  for (QWidget* column : columns_) delete column;
  columns_.clear();
  bars_.clear();
  numbers_.clear();
  while (row_->count() > 0) delete row_->takeAt(0);
  const int barW = barWidth(width(), int(count));
  row_->addStretch(1);
  for (size_t c = 0; c < count; ++c) {
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kSpacing);
    auto* bar = new MeterBar(0.0f, 0.0f, true, barW, kBarClip);
    stack->addWidget(bar, 1);
    bars_.push_back(bar);
    if (count <= size_t(kMaxNumbered)) {
      QLabel* number = arrayui::label(QString::number(c + 1), kNumberPixels, QStringLiteral("textDim"), false, true);
      number->setAlignment(Qt::AlignHCenter);
      stack->addWidget(number);
      numbers_.push_back(number);
    }
    column->setFixedWidth(barW);
    row_->addWidget(column);
    columns_.push_back(column);
  }
  // Matches the stretch before the first column, so the columns sit in the middle.
  row_->addStretch(1);
}

void ArrayMeterStrip::applyWidth() {
  const int bar = barWidth(width(), int(columns_.size()));
  for (size_t c = 0; c < columns_.size(); ++c) {
    columns_[c]->setFixedWidth(bar);
    bars_[c]->setFixedWidth(bar);
  }
}

void ArrayMeterStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}
