/*
 * Paints a deck's waveform from stored values alone: the setters store and ask for a repaint, and
 * paintEvent hands the widget's size to draw, which works on any painter and size. The layers go
 * on in a fixed order, background, bars or the "no waveform" text, cue marks and playhead, so that
 * the later ones stay visible on top.
 */
#include "dj/dj_waveform.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kRadius = 4;
constexpr qreal kBackgroundOpacity = 0.35;
constexpr qreal kWaveformBarOpacity = 0.75;
constexpr double kLineWidth = 1.5;  // cue marks and playhead
constexpr int kNoWavePoints = 10;
constexpr qreal kNoWaveOpacity = 0.2;
const QColor kCueColor(255, 149, 0);

}  // namespace

DJWaveform::DJWaveform(const QColor& tint, bool zoom, QWidget* parent) : QWidget(parent), tint_(tint), zoom_(zoom) {
  // Clicks and drags fall through to the widget beneath, so whatever holds the waveform can handle
  // them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DJWaveform::setValues(Values values) {
  values_ = std::move(values);
  update();
}

void DJWaveform::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void DJWaveform::drawPeaks(QPainter& painter, std::span<const float> peaks, double width, double height,
                           const QColor& tint) {
  const size_t count = peaks.size();
  // At least one column, even for a width below 1 or a negative one, so the division below never
  // has a zero divisor.
  const size_t columns = std::max<size_t>(static_cast<size_t>(std::max(std::floor(width), 0.0)), 1);
  // 1200 peaks over 300 columns give a step of 4, so every fourth peak is drawn. Fewer peaks than
  // columns give a step of 1.
  const size_t step = columns <= count ? count / columns : 1;
  const QColor fill = withOpacity(tint, kWaveformBarOpacity);
  double x = 0;
  // The step is rounded down, so the list can outlast the width; the test on x ends the bars at
  // the edge.
  for (size_t index = 0; index < count && x < width; index += step, x += 1) {
    // A silent peak still gets a bar one point high, which forms the centre line.
    const double h = std::max(static_cast<double>(peaks[index]) * height, 1.0);
    painter.fillRect(QRectF(x, (height - h) * 0.5, 1, h), fill);
  }
}

void DJWaveform::draw(QPainter& painter, QSizeF size) const {
  const double w = size.width();
  const double h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath background;
  background.addRoundedRect(QRectF(QPointF(0, 0), size), kRadius, kRadius);
  painter.fillPath(background, QColor::fromRgbF(0, 0, 0, static_cast<float>(kBackgroundOpacity)));
  // Smoothing serves the rounded corners only; the bars and marks are upright rectangles that
  // should keep sharp edges.
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (values_.peaks.empty()) {
    painter.setFont(pointFont(kNoWavePoints));
    // A view lower than the text (a detail view in a small window) shows no half-cut text.
    if (h >= QFontMetricsF(painter.font()).height()) {
      painter.setPen(withOpacity(Qt::white, kNoWaveOpacity));
      painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, localized(QStringLiteral("dj_no_wave")));
    }
  } else {
    drawPeaks(painter, values_.peaks, w, h, tint_);
  }
  // A duration of 0 means there is no scale to place the cues on, and it would be a zero divisor.
  if (values_.dur > 0) {
    for (const double cue : values_.cues)
      if (cue > 0) painter.fillRect(QRectF(cue / values_.dur * w, 0, kLineWidth, h), kCueColor);
  }
  // With 30 s played of 120 s and a width of 400, the playhead stands at 100, or at 200 when
  // zoomed. Without a duration it rests at the left edge.
  const double f = values_.dur > 0 ? values_.pos / values_.dur : 0;
  painter.fillRect(QRectF(zoom_ ? 0.5 * w : f * w, 0, kLineWidth, h), Qt::white);
  painter.restore();
}

void DJWaveform::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw(painter, size());
}

void DJWaveform::changeEvent(QEvent* event) {
  // draw looks its text up each time, so a repaint is enough to change the language.
  if (event->type() == QEvent::LanguageChange) update();
  QWidget::changeEvent(event);
}
