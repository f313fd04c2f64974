/*
 * Custom-painted controls of the transport: a button, a time display that drags the window, a peak
 * meter and a scrub bar. The painted ones draw from stored values, and their setters request a
 * repaint only when a value really differs, so frequent identical updates cost little. The scrub
 * bar never moves its own knob while dragged: it reports times through callbacks, and the knob
 * moves when setProgress() is called.
 */
#include "transport/transport_parts.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "transport/transport_symbol.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <utility>

TransportButton::TransportButton(int symbolSize, QWidget* parent)
    : QAbstractButton(parent), symbolSize_(symbolSize) {
  // The tile is larger than the symbol: a symbol size of 20 gives a button of 42 by 38.
  setFixedSize(symbolSize + 22, symbolSize + 18);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void TransportButton::setLook(const QString& symbol, const QColor& color, const QColor& tile) {
  if (symbol == symbol_ && color == color_ && tile == tile_) return;
  symbol_ = symbol;
  color_ = color;
  tile_ = tile;
  setAccessibleName(symbol);
  update();
}

void TransportButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(rect()), 9, 9);
  // The factor 130 makes the tile 30 percent brighter while the button is held.
  painter.fillPath(tile, isDown() ? tile_.lighter(130) : tile_);
  // The pixmap is requested for the screen's pixel ratio, while the centring below works in
  // logical units with symbolSize_.
  const QPixmap symbol = transportSymbol(symbol_, symbolSize_, color_, devicePixelRatioF());
  painter.drawPixmap((width() - symbolSize_) / 2, (height() - symbolSize_) / 2, symbol);
}

TransportTimeDisplay::TransportTimeDisplay(QWidget* parent) : QLabel(parent) {
  setFont(monospacedFont(34, QFont::Medium));
  setStyleSheet(QStringLiteral("color: white;"));
  localizeToolTip(*this, QStringLiteral("transport_grip_hint"));
  setCursor(Qt::OpenHandCursor);
}

void TransportTimeDisplay::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Without a window manager the system move does nothing; then the window
  // follows the pointer itself.
  QWindow* handle = window()->windowHandle();
  // startSystemMove() returns false where the platform cannot do it, and the handle is null for a
  // window without a native one; either way the manual move takes over.
  followPointer_ = !(handle && handle->startSystemMove());
  lastGlobal_ = event->globalPosition().toPoint();
}

void TransportTimeDisplay::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!followPointer_) return;
  const QPoint global = event->globalPosition().toPoint();
  // Global positions are used because local ones shift along with the window. Each event adds only
  // the step since the last one, so the stored point must be renewed afterwards.
  window()->move(window()->pos() + (global - lastGlobal_));
  lastGlobal_ = global;
}

void TransportTimeDisplay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  followPointer_ = false;
}

// The height is the 46 high bar, a gap of 3 and 10 for the letter; paintEvent() uses the same
// numbers, with the letter starting at 49.
TransportPeakMeter::TransportPeakMeter(QWidget* parent) : QWidget(parent) { setFixedSize(16, 46 + 3 + 10); }

void TransportPeakMeter::setPeak(float peak) {
  const PeakMeterReading next = peakMeterReading(peak);
  // Readings are compared instead of raw peaks, so two peaks with the same reading cause no
  // repaint.
  if (next == reading_) return;
  reading_ = next;
  update();
}

void TransportPeakMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bar((width() - 10) / 2.0, 0, 10, 46);
  QPainterPath track;
  track.addRoundedRect(bar, 3, 3);
  painter.fillPath(track, QColor::fromRgbF(1, 1, 1, 0.08f));
  const QColor tone = reading_.tone == MeterTone::green    ? QColor::fromRgbF(0.2f, 0.85f, 0.35f)
                      : reading_.tone == MeterTone::yellow ? QColor(Qt::yellow)
                                                           : QColor(Qt::red);
  const double h = bar.height() * reading_.fill;
  if (h > 0) {
    QPainterPath fill;
    // The fill grows upwards from the bottom edge: a fill of 0.5 is 23 high and starts at 23.
    fill.addRoundedRect(QRectF(bar.left(), bar.bottom() - h, bar.width(), h), 3, 3);
    painter.fillPath(fill, tone);
  }
  painter.setFont(monospacedFont(8));
  painter.setPen(QColor::fromRgbF(1, 1, 1, 0.4f));
  painter.drawText(QRectF(0, 49, width(), 10), Qt::AlignCenter, QStringLiteral("M"));
}

TransportScrubBar::TransportScrubBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(16);
  setCursor(Qt::PointingHandCursor);
}

void TransportScrubBar::setProgress(double fraction, const QColor& accent, const QColor& accent2) {
  if (fraction == fraction_ && accent == accent_ && accent2 == accent2_) return;
  fraction_ = fraction;
  accent_ = accent;
  accent2_ = accent2;
  update();
}

void TransportScrubBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width(), mid = height() / 2.0;
  QPainterPath track;
  track.addRoundedRect(QRectF(0, mid - 3, w, 6), 3, 3);
  painter.fillPath(track, QColor::fromRgbF(1, 1, 1, 0.08f));
  const double done = w * fraction_;
  if (done > 0) {
    // The gradient ends at the played position, not at the end of the track, so the second accent
    // always meets the knob.
    QLinearGradient gradient(0, 0, done, 0);
    gradient.setColorAt(0, accent_);
    gradient.setColorAt(1, accent2_);
    QPainterPath progress;
    progress.addRoundedRect(QRectF(0, mid - 3, done, 6), 3, 3);
    painter.fillPath(progress, gradient);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(done, mid), 6, 6);
}

double TransportScrubBar::timeAt(const QMouseEvent* event) const {
  // While the button is held Qt keeps sending moves from outside the widget, so x can be negative
  // or beyond the width here.
  return scrubTimeAt(event->position().x(), width(), duration_s_);
}

void TransportScrubBar::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Marks an open scrub that has to end in either onRelease or onCancel; hideEvent() relies on it.
  scrubbing_ = true;
  if (onScrub) onScrub(timeAt(event));
}

void TransportScrubBar::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // A move event carries no single causing button, so the held buttons are tested instead.
  if ((event->buttons() & Qt::LeftButton) && onScrub) onScrub(timeAt(event));
}

void TransportScrubBar::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Cleared before the callback, so that a callback which hides the bar does not trigger onCancel
  // as well.
  scrubbing_ = false;
  if (onRelease) onRelease(timeAt(event));
}

void TransportScrubBar::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A window closed during a scrub never sends the release.
  if (!std::exchange(scrubbing_, false)) return;
  // The flag is already cleared at this point, so hiding again does not cancel twice.
  if (onCancel) onCancel();
}
