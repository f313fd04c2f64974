/*
 * Draws a channel's filter response. setBands computes the response once and stores it in dB and
 * Hz; curve maps it to pixels at each paint, so resizing needs no new computation. The grid and
 * the curve share xOf, which keeps them aligned.
 */
#include "mixing/rig_fx_graph.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr float kCurveRate_hz = 48000.0f;
const QColor kGraphLine(255, 255, 255, 20);  // white at 8 %
}  // namespace

RigFXGraph::RigFXGraph(QWidget* parent) : QWidget(parent) {
  setFixedHeight(height_pt);
  setMinimumWidth(200);
  // An empty band list gives the graph a curve to draw before the first setBands.
  response_ = TALVENChannelFX::responseCurve({}, curvePoints, kCurveRate_hz);
  keepStyled(*this, [] {});
}

void RigFXGraph::setBands(const RigFXBands& bands) {
  bands_ = bands;
  response_ = TALVENChannelFX::responseCurve(bands_, curvePoints, kCurveRate_hz);
  update();
}

// 20 Hz to 20 kHz spans three decades, hence the division by 3: 1 kHz gives log10(50) / 3, about
// 0.57 of the width. Lower frequencies are held at the left edge, which also keeps zero out of the
// logarithm.
double RigFXGraph::xOf(double freq_hz, double w) { return std::log10(std::max(freq_hz, 20.0) / 20.0) / 3.0 * w; }
// The range is 72 dB high and y grows downwards: 0 dB lies at h − 48/72 · h, a third from the top.
// Levels outside the range are not clamped.
double RigFXGraph::yOf(double level_db, double h) { return h - (level_db + 48.0) / 72.0 * h; }

std::vector<QPointF> RigFXGraph::curve() const {
  std::vector<QPointF> points;
  points.reserve(response_.size());
  for (const TALVENResponsePoint& p : response_) points.emplace_back(xOf(p.freq_hz, width()), yOf(p.level_db, height()));
  return points;
}

QColor RigFXGraph::curveColour() const {
  return activeBandCount(bands_) > 0 ? themeColor(QStringLiteral("glow")) : withOpacity(Qt::white, 0.2);
}

void RigFXGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width(), h = height();
  QPainterPath frame;
  frame.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
  painter.fillPath(frame, withOpacity(Qt::white, 0.03));

  painter.setFont(monospacedFont(8));
  const double gridHz[] = {100, 1000, 10000};
  for (const double f : gridHz) {
    const double x = xOf(f, w);
    painter.setPen(QPen(kGraphLine, 1));
    painter.drawLine(QPointF(x, 0), QPointF(x, h));
    const QString label = f < 1000 ? QString::number(int(f)) : QString::number(int(f / 1000)) + QLatin1Char('k');
    painter.setPen(withOpacity(Qt::white, 0.3));
    // drawText places the baseline, so the ascent is added to put the label's top 13 pixels above
    // the bottom edge.
    painter.drawText(QPointF(x + 3, h - 13 + painter.fontMetrics().ascent()), label);
  }
  painter.setPen(QPen(withOpacity(Qt::white, 0.18), 1));
  // h / 3 is yOf(0, h), the 0 dB line; change both together.
  painter.drawLine(QPointF(0, h / 3), QPointF(w, h / 3));

  const std::vector<QPointF> points = curve();
  QPainterPath line;
  for (size_t i = 0; i < points.size(); ++i) i == 0 ? line.moveTo(points[i]) : line.lineTo(points[i]);
  painter.setPen(QPen(curveColour(), 2));
  painter.drawPath(line);
}
