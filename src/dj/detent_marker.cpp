/*
 * A double click turns into values for the owner: returnToDetent asks startDetentReturn for one
 * value or a glide, and tick hands each step of a glide to onGo_. After construction value_
 * changes only in setValue, so the marker shows a return only as far as the owner passes the
 * values back. Painting and click test both take their rectangle from hitArea, which keeps the
 * drawn arrow and the clickable place together.
 */
#include "dj/detent_marker.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "dj/dj_prefs.h"
#include "dj/dj_symbols.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

constexpr int kArrowPoints = 8;
constexpr int kLabelPoints = 7;
constexpr double kLabelledHeight = 24;
constexpr double kArrowGap = 1;  // between the arrow and the label
constexpr qreal kFarOpacity = 0.45;
constexpr qreal kLabelOpacity = 0.5;

class DetentTimer final : public DetentTicker {
 public:
  DetentTimer() {
    timer_.setTimerType(Qt::PreciseTimer);
    // 1000 / 60 is 16.67, rounded to 17 whole milliseconds: a glide of 60 ticks lasts about 1.02
    // s.
    timer_.setInterval(static_cast<int>(std::lround(1000.0 / kDetentTicksPerSecond)));
  }
  void start(std::function<void()> tick) override {
    // Drops the connection made by an earlier start; otherwise each restart would add one more
    // tick per timeout and the glide would run too fast.
    timer_.disconnect();
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start();
  }
  void stop() override { timer_.stop(); }
  bool running() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<DetentTicker> makeDetentTimer() { return std::make_unique<DetentTimer>(); }

DetentMarker::DetentMarker(float value, float detent, ClosedRange<float> range, const QColor& tint,
                           const QString& label, std::function<void(float)> onGo, std::unique_ptr<DetentTicker> ticker,
                           QWidget* parent)
    : QWidget(parent),
      value_(value),
      detent_(detent),
      range_(range),
      tint_(tint),
      label_(label),
      onGo_(std::move(onGo)),
      ticker_(ticker ? std::move(ticker) : makeDetentTimer()) {
  setFixedHeight(static_cast<int>(label_.isEmpty() ? kDetentMarkerHeight : kLabelledHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  localizeToolTip(*this, QStringLiteral("detent_help"));
}

// The tick callback captures this, so it is silenced before the members it uses are destroyed.
DetentMarker::~DetentMarker() { ticker_->stop(); }

void DetentMarker::setValue(float value) {
  value_ = value;
  update();
}

void DetentMarker::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void DetentMarker::setLabel(const QString& label) {
  label_ = label;
  update();
}

QRectF DetentMarker::hitArea() const {
  // Stays 18 points high in the 24-point labelled frame too, so the lowest 6 points there take no
  // double click.
  return {detentMarkerX(width(), detentFraction(detent_, range_)), 0, kDetentMarkerWidth, kDetentMarkerHeight};
}

QColor DetentMarker::arrowColor() const {
  return std::fabs(value_ - detent_) < kDetentNear ? tint_ : withOpacity(tint_, kFarOpacity);
}

void DetentMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = hitArea();
  // The arrow over the label, the pair centred in the marker's frame.
  const QFont labelFont = monospacedFont(kLabelPoints);
  // Without a label the stack is the arrow's 8 points and starts 5 points down; a label 9 points
  // high fills the 18 points (8 + 1 + 9) and starts at 0.
  const double labelHeight = label_.isEmpty() ? 0 : QFontMetricsF(labelFont).height();
  const double stack = kArrowPoints + (label_.isEmpty() ? 0 : kArrowGap + labelHeight);
  const double top = area.top() + (area.height() - stack) / 2;
  const QPixmap arrow =
      djSymbol(QStringLiteral("arrowtriangle.up.fill"), kArrowPoints, arrowColor(), devicePixelRatioF());
  painter.drawPixmap(QPointF(area.center().x() - kArrowPoints / 2.0, top), arrow);
  if (label_.isEmpty()) return;
  painter.setFont(labelFont);
  painter.setPen(withOpacity(tint_, kLabelOpacity));
  // Three marker widths, 78 points, centred on the marker, so a label wider than the arrow's 26
  // points still stands centred under it.
  const QRectF labelBox(area.left() - kDetentMarkerWidth, top + kArrowPoints + kArrowGap, 3 * kDetentMarkerWidth,
                        labelHeight);
  painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, label_);
}

void DetentMarker::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !hitArea().contains(event->position()))
    return QWidget::mouseDoubleClickEvent(event);
  returnToDetent();
}

void DetentMarker::returnToDetent() {
  ticker_->stop();
  glide_.reset();
  const DetentReturn start = startDetentReturn(djDetentMode == QLatin1String("snap"), value_, detent_, djDetentSpeed);
  if (start.now) {
    if (onGo_) onGo_(*start.now);
    return;
  }
  glide_ = start.glide;
  ticker_->start([this] { tick(); });
}

void DetentMarker::tick() {
  if (!glide_) return ticker_->stop();
  const DetentGlide::Step step = glide_->next();
  if (step.done) {
    // Ended before onGo_ runs, so the owner sees gliding() false on the last value. `step` is a
    // copy and outlives the reset.
    ticker_->stop();
    glide_.reset();
  }
  if (onGo_) onGo_(step.value);
}
