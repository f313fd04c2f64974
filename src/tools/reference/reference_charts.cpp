/*
 * Paints the band levels and the band differences and builds a matching row of labels. The setters
 * only store their lists and ask for a repaint; the geometry comes from spectrumCurve, spectrumY
 * and differenceBars at paint time, so it follows the current size. Theme colours are looked up
 * while painting too, which is why the charts' restyle callbacks need no more than update().
 */
#include "tools/reference/reference_charts.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "tools/reference/reference_rules.h"
#include "tools/reference/third_octave.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSpectrumHeight = 130;
constexpr int kDifferenceHeight = 54;
// Levels of the horizontal lines. spectrumY puts -80 on the bottom edge and -20 on the top one; at
// a height of 130, -40 lies at about 43.3 and -60 at 86.7.
constexpr double kGridDB[] = {-80, -60, -40, -20};

void paintChartPlate(QPainter& painter, const QRect& area) {
  QPainterPath plate;
  plate.addRoundedRect(QRectF(area), 6, 6);
  painter.fillPath(plate, themeColor(QStringLiteral("surface")));
}

// Joins the points by straight lines, so a band left out of the list is bridged by the line
// between its neighbours.
void strokeCurve(QPainter& painter, const std::vector<ChartPoint>& points, const QColor& colour, qreal width) {
  if (points.empty()) return;
  QPainterPath curve;
  curve.moveTo(points.front().x, points.front().y);
  for (size_t i = 1; i < points.size(); ++i) curve.lineTo(points[i].x, points[i].y);
  painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(curve);
}

}  // namespace

RefSpectrumChart::RefSpectrumChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("spectrumChart"));
  setFixedHeight(kSpectrumHeight);
  keepStyled(*this, [this] { update(); });
}

void RefSpectrumChart::setBands(std::vector<float> mine, std::vector<float> reference) {
  mine_ = std::move(mine);
  reference_ = std::move(reference);
  update();
}

void RefSpectrumChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintChartPlate(painter, rect());
  // Only the own list is tested here; a reference list of another length, such as the empty one of
  // an unreadable file, becomes an empty curve that strokeCurve skips.
  if (mine_.size() != referenceBandCentres.size()) return;
  const double w = width(), h = height();
  painter.setPen(QPen(themeColor(QStringLiteral("line")), 0.5));
  for (const double level : kGridDB) {
    const double y = spectrumY(level, h);
    painter.drawLine(QPointF(0, y), QPointF(w, y));
  }
  // Painted first, so the own curve lies on top where the two cross.
  strokeCurve(painter, spectrumCurve(reference_, w, h), themeColor(QStringLiteral("textDim")), 1.5);
  strokeCurve(painter, spectrumCurve(mine_, w, h), themeColor(QStringLiteral("accent")), 2);
}

RefDifferenceChart::RefDifferenceChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("differenceChart"));
  setFixedHeight(kDifferenceHeight);
  keepStyled(*this, [this] { update(); });
}

void RefDifferenceChart::setDifferences(std::vector<float> diff) {
  diff_ = std::move(diff);
  update();
}

void RefDifferenceChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintChartPlate(painter, rect());
  if (diff_.size() != referenceBandCentres.size()) return;
  const double w = width(), h = height();
  painter.setPen(QPen(themeColor(QStringLiteral("line")), 1));
  painter.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
  painter.setPen(Qt::NoPen);
  const QColor warn = withOpacity(themeColor(QStringLiteral("warn")), 0.85);
  const QColor accent = withOpacity(themeColor(QStringLiteral("accent")), 0.55);
  // Bars grow from the centre line, upwards where the own master is louder: at a height of 54, +4
  // dB gives a bar 13.5 high in the warning colour.
  for (const DifferenceBar& bar : differenceBars(diff_, w, h)) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(bar.x, bar.top, bar.width, bar.height), 1, 1);
    painter.fillPath(shape, bar.warn ? warn : accent);
  }
}

QWidget* refBandLabelRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("bandLabels"));
  auto* cells = new QHBoxLayout(row);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(0);
  // Bands with an empty text still get a cell, since the equal cells are what keeps the labels in
  // the bars' columns.
  for (size_t i = 0; i < referenceBandCentres.size(); ++i) {
    auto* cell = new QLabel(QString::fromStdString(bandLabelText(int(i), referenceBandCentres[i])), row);
    cell->setObjectName(QStringLiteral("band%1").arg(i));
    cell->setFont(monospacedFont(7));
    cell->setAlignment(Qt::AlignCenter);
    // Equal columns whatever the texts: no width of their own.
    cell->setMinimumWidth(0);
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cells->addWidget(cell, 1);
  }
  // The callback looks up the row's labels each time it runs, so no list of them has to be kept.
  keepStyled(*row, [row] {
    for (QLabel* cell : row->findChildren<QLabel*>()) setTextColour(cell, themeColor(QStringLiteral("textDim")));
  });
  return row;
}
