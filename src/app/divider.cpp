/*
 * Turns pointer and key input into new sizes for a pane, without storing them itself. Each input
 * path computes a value, which is clamped to the range and handed to the callback; the owner must
 * answer with setValue, or the next key step starts from the old value. A drag measures from the
 * value and pointer position at its press, and the end of each change is reported separately from
 * the values.
 */
#include "app/divider.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <utility>

TALVENDivider::TALVENDivider(const Config& config, double value, std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), config_(config), value_(value), onChange_(std::move(onChange)) {
  const bool horizontal = config_.axis == Axis::h;
  // Rounded up, so a fractional grab never makes the area narrower than asked.
  const int grab = static_cast<int>(std::ceil(config_.grab));
  if (horizontal) {
    setFixedHeight(grab);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(grab);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  // The widget's cursor is shown while the pointer is over it and, since the
  // pressed widget grabs the mouse, for the whole drag: the arrow elsewhere.
  setCursor(horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  followLanguage(*this, [this] {
    setAccessibleName(localized(QStringLiteral("divider")));
    setToolTip(localized(QStringLiteral("divider_hint")));
  });
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

QSize TALVENDivider::sizeHint() const {
  const int grab = static_cast<int>(std::ceil(config_.grab));
  return config_.axis == Axis::h ? QSize(100, grab) : QSize(grab, 100);
}

void TALVENDivider::paintEvent(QPaintEvent*) {
  // Keyboard focus lights the bar just as hovering does.
  const bool lit = hot_ || hasFocus();
  const double thickness = lit ? 2.0 : config_.line;
  QRectF line(rect());
  if (config_.axis == Axis::h) {
    // setTop keeps the bottom edge and so changes the height, which the next call then sets. With
    // a height of 9 and a line of 1 the top is at 4.
    line.setTop((height() - thickness) / 2);
    line.setHeight(thickness);
  } else {
    line.setLeft((width() - thickness) / 2);
    line.setWidth(thickness);
  }
  QPainter painter(this);
  painter.fillRect(line, themeColor(lit ? QStringLiteral("accent") : QStringLiteral("line")));
}

void TALVENDivider::enterEvent(QEnterEvent*) {
  hot_ = true;
  update();
}

void TALVENDivider::leaveEvent(QEvent*) {
  hot_ = false;
  update();
}

void TALVENDivider::write(double value) {
  if (onChange_) onChange_(config_.range.clamp(value));
}

void TALVENDivider::settle() {
  if (config_.settled) config_.settled();
}

void TALVENDivider::dragTo(QPointF windowPos) {
  // value_ may change during the drag through setValue, so the start is held apart; adding the
  // full distance to value_ would count earlier moves again.
  if (!start_) start_ = value_;
  const QPointF moved = windowPos - pressAt_;
  const double translation = config_.axis == Axis::h ? moved.y() : moved.x();
  // From 200, a move of 30 down gives 230, or 170 when inverted.
  write(config_.invert ? *start_ - translation : *start_ + translation);
}

void TALVENDivider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A drag is recognised from the press on: the press itself writes the
  // clamped current value.
  start_.reset();
  // Window coordinates are needed because the bar itself moves as the panes resize, which would
  // shift positions relative to it.
  pressAt_ = event->scenePosition();
  dragTo(pressAt_);
}

void TALVENDivider::mouseMoveEvent(QMouseEvent* event) {
  // start_ is also empty after a double click, whose second press arrives as its own event; moves
  // before that release are ignored.
  if (!(event->buttons() & Qt::LeftButton) || !start_) return QWidget::mouseMoveEvent(event);
  dragTo(event->scenePosition());
}

void TALVENDivider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // A plain click settles once too, as its press has written a value. The release after a double
  // click does not, since the reset has already settled.
  if (start_) settle();
  start_.reset();
}

void TALVENDivider::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  if (config_.reset) {
    write(*config_.reset);
    settle();
  }
}

void TALVENDivider::keyPressEvent(QKeyEvent* event) {
  double direction = 0;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: direction = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: direction = 1; break;
    default: return QWidget::keyPressEvent(event);
  }
  // With invert, Up and Left make the size grow, so the bar still moves the way the key points.
  if (config_.invert) direction = -direction;
  // At 200 with a step of 16, Down asks for 216; write cuts this to the range.
  write(value_ + direction * config_.step);
  settle();
  // Handled also at a bound, so the key never reaches a parent.
  event->accept();
}

void TALVENDivider::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TALVENDivider::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}
