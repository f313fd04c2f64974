/*
 * Paints a room seen from above: a circle with a cross, dashed zone outlines, the listener and a
 * coloured, labelled dot per item. Each paint computes the geometry and the shapes anew from the
 * store's current distribution and the mode, so a change of either just asks for a repaint. Later
 * layers cover earlier ones, which puts the items on top. The store is used by reference and has
 * to outlive the widget.
 */
#include "lift/dist_canvas.h"

#include "app/view_fonts.h"
#include "core/localized_text.h"
#include "lift/distribution_store.h"

#include <QPainter>

namespace {

constexpr int kMargin = 16;
constexpr double kLabelOffset = 8;
constexpr double kListenerDiameter = 6;
// Zone outlines (sRGB 0.49, 0.36, 1.0).
const QColor kZoneColour = QColor::fromRgbF(0.49f, 0.36f, 1.0f);

QColor canvasWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

void drawCentredText(QPainter& painter, QPointF at, const QString& text) {
  // The box is centred on the point, so centring the text in it centres the text there, with no
  // need to measure it.
  const QRectF box(at.x() - 100, at.y() - 20, 200, 40);
  painter.drawText(box, Qt::AlignCenter, text);
}

QPointF point(const DistScreenPoint& p) { return {p.x, p.y}; }

}  // namespace

DistCanvas::DistCanvas(TALVENDistributionStore& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName(QStringLiteral("canvas"));
  // roomGeometry draws within contentsRect, so these margins leave space round the room for what
  // lies outside the circle.
  setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  setMinimumWidth(360);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // update has several overloads; qOverload<>() picks the one without arguments, which repaints
  // the whole widget.
  connect(&store_, &TALVENDistributionStore::currentChanged, this, qOverload<>(&QWidget::update));
}

void DistCanvas::setTestMode(const std::string& mode) {
  mode_ = mode;
  update();
}

DistCanvasGeometry DistCanvas::roomGeometry() const {
  const QRect area = contentsRect();
  // The geometry is computed for an area that starts at 0, 0, so the centre has to be moved by the
  // margins: with a left edge of 16, a centre at x = 184 becomes 200. The radius needs no change.
  DistCanvasGeometry geometry = distCanvasGeometry(area.width(), area.height());
  geometry.cx += area.left();
  geometry.cy += area.top();
  return geometry;
}

// Painting uses this and itemDots too, so what they return is what is drawn for the same size,
// mode and distribution.
std::vector<DistZoneCircle> DistCanvas::zoneCircles() const { return distZoneCircles(store_.current(), roomGeometry()); }

std::vector<DistItemDot> DistCanvas::itemDots() const { return distItemDots(store_.current(), mode_, roomGeometry()); }

void DistCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const DistCanvasGeometry g = roomGeometry();
  const QPointF centre(g.cx, g.cy);
  const double r = g.radius;

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(canvasWhite(0.12), 1));
  painter.drawEllipse(centre, r, r);
  painter.setPen(QPen(canvasWhite(0.08), 1));
  painter.drawLine(QPointF(g.cx - r, g.cy), QPointF(g.cx + r, g.cy));
  painter.drawLine(QPointF(g.cx, g.cy - r), QPointF(g.cx, g.cy + r));

  painter.setFont(monospacedFont(9));
  painter.setPen(canvasWhite(0.35));
  // Widget y grows downwards, so the front is at cy - r, the top of the circle, and the back at
  // the bottom.
  drawCentredText(painter, {g.cx, g.cy - r - kLabelOffset}, talvenLocalized(QStringLiteral("dist.front")).toUpper());
  drawCentredText(painter, {g.cx, g.cy + r + kLabelOffset}, talvenLocalized(QStringLiteral("dist.back")).toUpper());
  drawCentredText(painter, {g.cx - r - kLabelOffset, g.cy}, QStringLiteral("L"));
  drawCentredText(painter, {g.cx + r + kLabelOffset, g.cy}, QStringLiteral("R"));

  QPen dashed(QColor(kZoneColour.red(), kZoneColour.green(), kZoneColour.blue(), qRound(0.35 * 255)), 1);
  // Dash lengths count in pen widths, here 1, so dashes and gaps are 3 pixels. Flat caps keep them
  // equal; Qt's default square caps would lengthen the dashes into the gaps.
  dashed.setDashPattern({3, 3});
  dashed.setCapStyle(Qt::FlatCap);
  dashed.setJoinStyle(Qt::MiterJoin);
  dashed.setMiterLimit(10);
  painter.setPen(dashed);
  for (const DistZoneCircle& zone : zoneCircles()) painter.drawEllipse(point(zone.centre), zone.radius, zone.radius);

  // Without this the listener's dot would get the dashed zone outline.
  painter.setPen(Qt::NoPen);
  painter.setBrush(canvasWhite(0.6));
  // drawEllipse takes radii, hence half the diameter.
  painter.drawEllipse(centre, kListenerDiameter / 2, kListenerDiameter / 2);

  painter.setFont(pointFont(8, QFont::Bold));
  for (const DistItemDot& dot : itemDots()) {
    const QPointF at = point(dot.centre);
    painter.setBrush(QColor::fromHsvF(dot.hue, 0.9f, 1.0f));
    painter.setPen(QPen(canvasWhite(0.5), 1));
    painter.drawEllipse(at, dot.radius, dot.radius);
    // The pen also colours text, so it changes from the faint outline to white for the label and
    // back for the next dot.
    painter.setPen(Qt::white);
    // Puts the middle of the label 6 pixels above the dot's edge: a dot of radius 5 at y = 100 has
    // it at 89.
    drawCentredText(painter, {at.x(), at.y() - dot.radius - 6}, QString::fromStdString(dot.id));
  }
}
