/*
 * Paints the sketch that stageSketch computes from the stored array, turn, levels and highlight.
 * The setters only store a value and call update(), so several changes before the next paint cost
 * one repaint. paintEvent then computes the whole sketch anew for the current widget size and
 * looks up the theme colours, so neither a resize nor a theme change leaves anything stale.
 */
#include "arrays/array_stage_view.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "arrays/array_colors.h"
#include "arrays/array_stage_rules.h"
#include "core/localized_text.h"

#include <QPainter>
#include <QPolygonF>

namespace {

constexpr int kStageCaptionPixels = 11;  // the caption-2 size of the front mark and the labels

QPointF point(const TALVENStagePoint& p) { return {p.x, p.y}; }

// Also clears the brush, so ellipses drawn next are outlines. The setting stays on the painter
// until it is changed. Flat caps end a line exactly at its end points.
void stroke(QPainter& painter, const QColor& colour, double opacity, double width) {
  QPen pen(withOpacity(colour, opacity), width);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
}

// Only the centre of the box matters: at (150, 80) it spans x 50 to 250 and y 60 to 100. The text
// takes the painter's current pen, which the caller sets first.
void stageCentredText(QPainter& painter, const TALVENStagePoint& at, const QString& text) {
  const QRectF box(at.x - 100, at.y - 20, 200, 40);
  painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

ArrayStageView::ArrayStageView(QWidget* parent) : QWidget(parent) {
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void ArrayStageView::setArray(const TALVENMicArray& array) {
  array_ = array;
  update();
}

void ArrayStageView::setTurn(double yaw, double pitch, double roll) {
  yaw_ = yaw;
  pitch_ = pitch;
  roll_ = roll;
  update();
}

void ArrayStageView::setLevels(std::vector<float> levels) {
  levels_ = std::move(levels);
  update();
}

void ArrayStageView::setHighlight(std::optional<int> channel) {
  highlight_ = channel;
  update();
}

void ArrayStageView::paintEvent(QPaintEvent*) {
  const TALVENStageSketch sketch =
      stageSketch(array_, yaw_, pitch_, roll_, levels_, highlight_, width(), height());
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor accent = themeColor(QStringLiteral("accent"));
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont caption = font();
  caption.setPixelSize(kStageCaptionPixels);
  painter.setFont(caption);

  QPolygonF ring;
  for (const TALVENStagePoint& p : sketch.floorRing) ring << point(p);
  stroke(painter, dim, 0.3, 1);
  painter.drawPolyline(ring);

  stroke(painter, dim, 0.55, 1.5);
  painter.drawLine(point(sketch.frontFrom), point(sketch.frontTo));
  // The pen from stroke is partly transparent; the text gets the full colour.
  painter.setPen(dim);
  stageCentredText(painter, sketch.frontText, talvenLocalized(QStringLiteral("arr_front")));

  stroke(painter, dim, 0.8, 3);
  painter.drawLine(point(sketch.centre), point(sketch.stemEnd));

  stroke(painter, dim, 0.25, 1);
  painter.drawEllipse(point(sketch.centre), sketch.radius, sketch.radius);

  // The dots must be painted in the order given, back to front, so that nearer capsules cover
  // those behind them.
  for (const TALVENStageDot& dot : sketch.dots) {
    const QPointF centre = point(dot.centre);
    if (dot.ring) {
      stroke(painter, accent, 1, 1.5);
      const double r = dot.size + kStageRingGap;
      painter.drawEllipse(centre, r, r);
    }
    // Dots are filled only. The pen of the ring, or of the previous dot's label, would otherwise
    // outline them.
    painter.setPen(Qt::NoPen);
    if (dot.shape == TALVENStageDot::Shape::square) {
      painter.setBrush(withOpacity(dim, dot.opacity));
      painter.drawRect(QRectF(centre.x() - dot.size, centre.y() - dot.size, 2 * dot.size, 2 * dot.size));
    } else {
      const QColor tone = dot.tone == TALVENStageDot::Tone::red      ? kArrayRed
                          : dot.tone == TALVENStageDot::Tone::accent ? accent
                                                                     : dim;
      painter.setBrush(withOpacity(tone, dot.opacity));
      painter.drawEllipse(centre, dot.size, dot.size);
    }
    if (!dot.label.empty()) {
      painter.setPen(dim);
      // The label clears the dot whatever its size: a dot at y 100 with size 6 has its label
      // centred at y 85.
      stageCentredText(painter, {dot.centre.x, dot.centre.y - dot.size - kStageLabelGap},
                       QString::fromStdString(dot.label));
    }
  }
}
