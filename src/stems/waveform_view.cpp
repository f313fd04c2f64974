/*
 * Paints the peaks as bars split at the playhead and turns left-button mouse events into scrub
 * reports. scrub() leaves progress_ alone, so during a drag the playhead moves only when
 * setProgress() is called.
 */
#include "stems/waveform_view.h"

#include "stems/stem_player_rules.h"

#include <QMouseEvent>
#include <QPainter>

WaveformView::WaveformView(Scrub onScrub, QWidget* parent) : QWidget(parent), onScrub_(std::move(onScrub)) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void WaveformView::setPeaks(const QList<float>& peaks) {
  peaks_ = peaks;
  update();
}

void WaveformView::setProgress(double progress) {
  // An unchanged value asks for no repaint, which matters when the caller samples on a timer.
  if (progress == progress_) return;
  progress_ = progress;
  update();
}

void WaveformView::paintEvent(QPaintEvent*) {
  const int n = int(peaks_.size());
  if (n == 0) return;
  QPainter p(this);
  const double w = width(), h = height();
  const QColor accent = palette().color(QPalette::Highlight);
  const QColor after(255, 255, 255, 56);  // white at 0.22
  // With 600 bars and progress 0.5, bars 0 to 299 are accented; bar 300 sits at exactly 0.5 and is
  // faint.
  for (int i = 0; i < n; ++i)
    p.fillRect(waveformBar(i, n, w, h, peaks_[i]), double(i) / n < progress_ ? accent : after);
  p.setPen(QPen(QColor(255, 255, 255, 204), 1));  // white at 0.8
  p.drawLine(QPointF(w * progress_, 0), QPointF(w * progress_, h));
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) scrub(event->position().x(), false);
}

void WaveformView::mouseMoveEvent(QMouseEvent* event) {
  // A move event has no button() of its own, so the held buttons are tested.
  if (event->buttons() & Qt::LeftButton) scrub(event->position().x(), false);
}

void WaveformView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) scrub(event->position().x(), true);
}

void WaveformView::scrub(double x, bool ended) {
  if (onScrub_) onScrub_(waveformScrubFraction(x, width()), ended);
}
