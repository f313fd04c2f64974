/*
 * Shows a level by copying rows out of four capsule images, each painted in full for the current
 * size. A resize rebuilds the images; new levels and peaks are stored and queue a repaint, which
 * picks the rows to copy. Because each row keeps its place in the capsule, the rounded ends and
 * the colour heights stay put while the level moves. The clip latch is a flag with a generation
 * counter, so that only the latest hold can end it.
 */
#include "app/meter_bar.h"

#include "app/meter_math.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr double kPeakHeight = 2, kClipHeight = 3;
// In the 60 dB window this is -59.4 dB; a peak at or below it draws no line, so silence leaves
// none at the foot.
constexpr float kPeakMinFraction = 0.01f;

QColor srgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

// The capsule of the meter filled with a brush, on transparent.
QImage capsule(QSize pixels, qreal ratio, const QBrush& fill) {
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  const QRectF box(0, 0, pixels.width(), pixels.height());
  // Half the shorter side rounds the ends fully.
  const qreal radius = std::min(box.width(), box.height()) / 2;
  painter.drawRoundedRect(box, radius, radius);
  painter.end();
  // Set only after painting: with the ratio set earlier the painter would scale the box, which is
  // already in device pixels.
  image.setDevicePixelRatio(ratio);
  return image;
}

}  // namespace

MeterBar::MeterBar(float level, float peak, bool showPeak, double width, float clipThresh, QWidget* parent,
                   DelayedCall later)
    : QWidget(parent), level_(level), peak_(peak), showPeak_(showPeak), clipThresh_(clipThresh), later_(std::move(later)) {
  // The default timer has this widget as its context, so a pending call is dropped when the meter
  // is destroyed.
  if (!later_)
    later_ = [this](int delayMs, std::function<void()> call) {
      QTimer::singleShot(delayMs, Qt::PreciseTimer, this, std::move(call));
    };
  setFixedWidth(static_cast<int>(std::ceil(width)));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize MeterBar::sizeHint() const { return {width(), 120}; }

void MeterBar::setLevel(float level) {
  if (level == level_) return;  // a redraw with the same level is no change
  level_ = level;
  // This only queues the repaint, so a latch lit further down still shows in it.
  update();
  if (!(level >= clipThresh_)) return;  // below the threshold, or not a number
  clipped_ = true;
  // Each new hold makes the older pending ones stale. The guarded pointer covers a caller's own
  // delay function, which may call back after the meter is gone.
  const long long generation = ++clipGen_;
  later_(kClipHoldMs, [meter = QPointer<MeterBar>(this), generation] {
    // A later level over the threshold has started its own hold.
    if (!meter || meter->clipGen_ != generation) return;
    meter->clipped_ = false;
    meter->update();
  });
}

void MeterBar::setPeak(float peak) {
  peak_ = peak;
  update();
}

void MeterBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clipped_) {
    // The pending call may still arrive; it finds the latch already off, or a newer generation if
    // the meter has clipped again.
    clipped_ = false;
    update();
  }
  QWidget::mouseReleaseEvent(event);
}

void MeterBar::resizeEvent(QResizeEvent*) { redrawLayers(); }

void MeterBar::redrawLayers() {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  if (pixels.isEmpty()) return;
  track_ = capsule(pixels, ratio, srgb(1, 1, 1, 0.07));
  // The colours belong to fixed heights: green at -60 dB, red at 0 dB.
  QLinearGradient ramp(0, pixels.height(), 0, 0);
  // Five stops spread evenly over 60 dB lie 15 dB apart: -60, -45, -30, -15 and 0.
  const std::array<QColor, 5> stops{srgb(0.2, 0.85, 0.35), srgb(0.55, 0.9, 0.25), srgb(0.95, 0.8, 0.15),
                                    srgb(0.95, 0.45, 0.15), srgb(0.9, 0.2, 0.2)};
  for (size_t i = 0; i < stops.size(); ++i) ramp.setColorAt(double(i) / double(stops.size() - 1), stops[i]);
  gradient_ = capsule(pixels, ratio, ramp);
  peakLine_ = capsule(pixels, ratio, srgb(1, 1, 1, 0.9));
  clipMark_ = capsule(pixels, ratio, srgb(1.0, 0.13, 0.13));
}

void MeterBar::copyRows(QPainter& painter, const QImage& layer, double y, double height) const {
  // Whole device pixels: an unscaled copy, and a sliver below half a pixel shows nothing.
  const qreal ratio = layer.devicePixelRatio();
  // Clamped to the widget: a peak line at 0 dB starts at y = -1, so at ratio 1 only its lower row,
  // 0 to 1, is copied.
  const double top = std::round(std::max(0.0, y) * ratio);
  const double bottom = std::round(std::min(double(this->height()), y + height) * ratio);
  if (bottom <= top) return;
  const QRectF target(0, top / ratio, width(), (bottom - top) / ratio);
  const QRectF source(0, top, layer.width(), bottom - top);
  painter.drawImage(target, layer, source);
}

void MeterBar::paintMeter(QPainter& painter) const {
  if (track_.isNull()) return;
  const double h = height();
  painter.drawImage(QRectF(0, 0, width(), h), track_);
  // Level 0.1 is -20 dB, a fraction of 2/3: in a meter 120 high the lower 80 are filled, from y =
  // 40 down.
  const double filled = h * double(meterFraction(level_));
  copyRows(painter, gradient_, h - filled, filled);
  const float peak = meterFraction(peak_);
  // The line is centred on the peak's height, hence half its thickness is taken off.
  if (showPeak_ && peak > kPeakMinFraction) copyRows(painter, peakLine_, h - h * peak - kPeakHeight / 2, kPeakHeight);
  if (clipped_) copyRows(painter, clipMark_, 0, kClipHeight);
}

void MeterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintMeter(painter);
}
