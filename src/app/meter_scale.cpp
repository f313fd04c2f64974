/*
 * Draws the marks into a picture that painting then copies. A resize rebuilds the picture, and so
 * does a repaint that finds it does not match the widget's size in device pixels. Mark heights
 * come from the same windowFraction that fills the meters, so a tick lines up with its level when
 * both widgets have the same height and top.
 */
#include "app/meter_scale.h"

#include "app/view_fonts.h"
#include "app/meter_math.h"
#include "core/number_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr qreal kScaleTickWidth = 4, kScaleTickHeight = 1, kScaleTickGap = 3;
constexpr int kBareWidth = 6;
}  // namespace

MeterScale::MeterScale(ScaleSide side, bool showLabels, const QColor& tint, QWidget* parent, int labelledWidth)
    : QWidget(parent), side_(side), showLabels_(showLabels), tint_(tint) {
  setFixedWidth(showLabels_ ? labelledWidth : kBareWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QString MeterScale::markText(float mark) {
  return QString::fromStdString(formatC("%lld", static_cast<long long>(mark)));
}

void MeterScale::resizeEvent(QResizeEvent*) { redraw(); }

void MeterScale::redraw() {
  const qreal ratio = devicePixelRatioF();
  // Allocated in device pixels; with the ratio set before painting, all coordinates below are
  // device-independent.
  picture_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  picture_.setDevicePixelRatio(ratio);
  picture_.fill(Qt::transparent);
  QPainter painter(&picture_);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont font = monospacedFont(7, QFont::Medium);
  painter.setFont(font);
  painter.setPen(tint_);
  const QFontMetricsF metrics(font);
  const qreal w = width(), h = height();
  for (float mark : meterScaleMarks) {
    // y grows downwards: at height 120 the -18 mark has fraction 0.7 and lands at y = 36.
    const qreal y = h - h * windowFraction(mark);
    const QString text = showLabels_ ? markText(mark) : QString();
    const qreal textWidth = showLabels_ ? metrics.horizontalAdvance(text) : 0;
    const qreal groupWidth = kScaleTickWidth + (showLabels_ ? kScaleTickGap + textWidth : 0);
    // Tick, gap and number are centred as one group: a number 11 wide makes 4 + 3 + 11 = 18, which
    // starts at x = 4 in a column of 26.
    qreal x = w / 2 - groupWidth / 2;
    // The number faces the neighbour: first on a column right of it.
    const bool numberFirst = side_ == ScaleSide::right;
    if (showLabels_ && numberFirst) {
      painter.drawText(QRectF(x, y - metrics.height() / 2, textWidth, metrics.height()), Qt::AlignCenter, text);
      x += textWidth + kScaleTickGap;
    }
    painter.fillRect(QRectF(x, y - kScaleTickHeight / 2, kScaleTickWidth, kScaleTickHeight), tint_);
    x += kScaleTickWidth + kScaleTickGap;
    if (showLabels_ && !numberFirst)
      painter.drawText(QRectF(x, y - metrics.height() / 2, textWidth, metrics.height()), Qt::AlignCenter, text);
  }
}

void MeterScale::paintEvent(QPaintEvent*) {
  // The comparison also catches a changed device pixel ratio.
  if (picture_.size() != size() * devicePixelRatioF()) redraw();  // drawn before its first resize
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), picture_);
}
