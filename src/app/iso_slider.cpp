/*
 * Maps between a float range and a thumb position, and turns mouse and key input into values for
 * the caller. Input ends in moveTo, which records local_, asks for a repaint and calls onChange_;
 * value_ itself changes only through setValue. Painting goes through shownValue, so a drag follows
 * local_ while at other times the caller's value decides where the thumb stands.
 */
#include "app/iso_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr double kThumb = 14;  // thumb diameter; the track ends half of it from each edge
constexpr double kTrack = 4;   // track thickness
constexpr float kKeySteps = 100;   // arrow keys move a hundredth of the range
constexpr float kPageSteps = 10;   // page keys a tenth
}  // namespace

IsoSlider::IsoSlider(float value, ClosedRange<float> range, const QColor& tint, std::function<void(float)> onChange,
                     Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      value_(value),
      range_(range),
      tint_(tint),
      onChange_(std::move(onChange)),
      orientation_(orientation) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(orientation_ == Qt::Horizontal ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed)
                                               : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding));
}

QSize IsoSlider::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(120, 20) : QSize(20, 120); }

void IsoSlider::setValue(float value) {
  value_ = value;
  // During a drag the new value is kept but not drawn, as the thumb stands at local_; the release
  // repaints and brings value_ into view.
  if (!dragging_) update();
}

void IsoSlider::setRange(ClosedRange<float> range) {
  range_ = range;
  update();
}

void IsoSlider::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

double IsoSlider::fractionOf(float value) const {
  // Widened to double before subtracting, so two far-apart float bounds cannot overflow the span.
  const double span = static_cast<double>(range_.upper) - range_.lower;
  // The negated test also catches a span that is not a number. NaN has to be sorted out here
  // because std::clamp would pass it through into the painting coordinates.
  if (!(span > 0) || std::isnan(value)) return 0;
  return std::clamp((static_cast<double>(value) - range_.lower) / span, 0.0, 1.0);
}

QPointF IsoSlider::thumbCentre(float value) const {
  const double f = fractionOf(value);
  const double half = kThumb / 2;
  // The centre keeps half a thumb from both edges: at width 120, fraction 0.25 gives 7 + 0.25 ×
  // 106 = 33.5. Upright, the same distance counts from the bottom, since y grows downwards.
  if (orientation_ == Qt::Horizontal) return {half + f * (width() - kThumb), height() / 2.0};
  return {width() / 2.0, height() - half - f * (height() - kThumb)};
}

float IsoSlider::valueAt(QPointF position) const {
  // The inverse of thumbCentre and bound to the same geometry: at width 120, x = 33.5 gives 26.5 /
  // 106 = 0.25. Positions beyond the track clamp to a bound, and a widget no longer than the thumb
  // gives the lower bound.
  const double length = (orientation_ == Qt::Horizontal ? width() : height()) - kThumb;
  const double along = orientation_ == Qt::Horizontal ? position.x() - kThumb / 2 : height() - kThumb / 2 - position.y();
  const double f = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
  return static_cast<float>(range_.lower + f * (static_cast<double>(range_.upper) - range_.lower));
}

void IsoSlider::moveTo(float value) {
  local_ = value;
  update();
  if (onChange_) onChange_(value);
}

void IsoSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  local_ = value_;
  // Set before moveTo so that shownValue already answers with the drag position when onChange_
  // runs.
  dragging_ = true;
  moveTo(valueAt(event->position()));
}

void IsoSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  moveTo(valueAt(event->position()));
}

void IsoSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  update();
}

void IsoSlider::keyPressEvent(QKeyEvent* event) {
  const float span = range_.upper - range_.lower;
  // Outside a drag local_ is not shown, so a key press moves the thumb only if the caller hands
  // the value back through setValue. Over a range of 0 to 2 an arrow key moves 0.02 and a page key
  // 0.2.
  float target = shownValue();
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: target -= span / kKeySteps; break;
    case Qt::Key_Right:
    case Qt::Key_Up: target += span / kKeySteps; break;
    case Qt::Key_PageDown: target -= span / kPageSteps; break;
    case Qt::Key_PageUp: target += span / kPageSteps; break;
    case Qt::Key_Home: target = range_.lower; break;
    case Qt::Key_End: target = range_.upper; break;
    // Other keys go to the base class, which ignores them so that the parent widget can have them.
    default: return QWidget::keyPressEvent(event);
  }
  moveTo(range_.clamp(target));
}

void IsoSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF low = thumbCentre(range_.lower);
  const QPointF high = thumbCentre(range_.upper);
  const QPointF thumb = thumbCentre(shownValue());
  const auto bar = [&](QPointF a, QPointF b) {
    // Upright, the low end lies below the thumb, which makes the height negative until the
    // rectangle is normalised.
    const QRectF span = QRectF(a, b).normalized();
    return orientation_ == Qt::Horizontal
               ? QRectF(span.left(), span.center().y() - kTrack / 2, span.width(), kTrack)
               : QRectF(span.center().x() - kTrack / 2, span.top(), kTrack, span.height());
  };
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 38));
  painter.drawRoundedRect(bar(low, high), kTrack / 2, kTrack / 2);
  painter.setBrush(tint_);
  painter.drawRoundedRect(bar(low, thumb), kTrack / 2, kTrack / 2);
  painter.setBrush(QColor(236, 236, 240));
  painter.setPen(QPen(hasFocus() ? tint_ : QColor(0, 0, 0, 90), 1));
  // The radius is half a pixel short because the outline, one pixel wide, adds that half outside:
  // 6.5 + 0.5 = 7, half of kThumb.
  painter.drawEllipse(thumb, kThumb / 2 - 0.5, kThumb / 2 - 0.5);
}
