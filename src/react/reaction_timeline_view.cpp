/*
 * Paints an action sequence as a header, a row of group columns and a legend, worked out afresh
 * from the stored sequence, tempo, elapsed time and metrics. The setters store a value and ask for
 * a repaint; setSequence and setMetrics also make the layout ask for the size again. While
 * painting, texts and steps come from reactTimeline::plan, and column widths and the playhead from
 * geometry().
 */
#include "react/reaction_timeline_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/shared_routines.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kTimelineHeaderHeight = 24;  // the 17-point clock text
constexpr qreal spacing = 6;        // between header, time area and legend
constexpr qreal legendHeight = 15;  // the 11-point legend
constexpr qreal timeTextHeight = 18;  // the groups' time line above their chips
constexpr qreal chipPadding = 6;
constexpr qreal chipRadius = 4;
constexpr qreal playheadWidth = 2;

QColor timelineRole(std::string_view name) { return themeColor(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))); }

QString timelineClockText(double ms) { return QString::fromStdString(formatClockMillis(ms)); }

// The program's own glyph of a selected time range: a bar between two ticks.
void drawRangeGlyph(QPainter& p, QPointF centre, const QColor& colour) {
  p.save();
  p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(centre.x() - 5, centre.y() - 5), QPointF(centre.x() - 5, centre.y() + 5));
  p.drawLine(QPointF(centre.x() + 5, centre.y() - 5), QPointF(centre.x() + 5, centre.y() + 5));
  p.fillRect(QRectF(centre.x() - 3, centre.y() - 1.5, 6, 3), colour);
  p.restore();
}

}  // namespace

TALVENReactTimelineView::TALVENReactTimelineView(QWidget* parent) : QWidget(parent) {
  // A change of theme repaints; the texts are looked up as the view paints.
  keepStyled(*this, [this] { update(); });
}

// Both calls are needed: the height in sizeHint follows from the sequence, and updateGeometry is
// what makes a layout ask for it again.
void TALVENReactTimelineView::setSequence(ActionSequence seq) {
  seq_ = std::move(seq);
  updateGeometry();
  update();
}

void TALVENReactTimelineView::setBPM(double bpm) {
  bpm_ = bpm;
  update();
}

void TALVENReactTimelineView::setElapsedSec(double elapsedSec) {
  elapsedSec_ = elapsedSec;
  update();
}

void TALVENReactTimelineView::setMetrics(const reactTimeline::Metrics& metrics) {
  metrics_ = metrics;
  updateGeometry();
  update();
}

// A plan shorter than 1 ms, such as one of length 0, is shown as 1 ms.
QString TALVENReactTimelineView::totalText() const {
  return timelineClockText(std::max(reactTimeline::planTotalMS(reactTimeline::plan(seq_, bpm_)), 1.0));
}

// The negated test also turns NaN away. The initial -1 gives no text, 0 gives the clock's start
// and 1.5 gives the text of 1500 ms.
std::optional<QString> TALVENReactTimelineView::elapsedText() const {
  if (!(elapsedSec_ >= 0)) return std::nullopt;
  return timelineClockText(elapsedSec_ * 1000);
}

// Labels flagged as keys are looked up in the current language; the others are shown as they
// stand.
QString TALVENReactTimelineView::chipText(const ActionStep& step) {
  const reactTimeline::StepLabel label = reactTimeline::stepLabel(step);
  const QString text = QString::fromStdString(label.text);
  return label.isKey ? talvenLocalized(text) : text;
}

QRectF TALVENReactTimelineView::timeArea() const {
  const reactTimeline::Geometry g = geometry();
  return {0, kTimelineHeaderHeight + spacing, g.width, g.height};
}

reactTimeline::Geometry TALVENReactTimelineView::geometry() const {
  return reactTimeline::geometry(seq_, bpm_, elapsedSec_, width(), metrics_);
}

// Reckoned at a fixed width of 360, so the hint does not follow the widget's own width. To the
// time area's height it adds 24 + 6 + 6 + 15 = 51 and rounds up so that no fraction is cut off: a
// height of 80.5 gives 131.5, so 132.
QSize TALVENReactTimelineView::sizeHint() const {
  const reactTimeline::Geometry g = reactTimeline::geometry(seq_, bpm_, elapsedSec_, 360, metrics_);
  return {360, static_cast<int>(std::ceil(kTimelineHeaderHeight + spacing + g.height + spacing + legendHeight))};
}

QSize TALVENReactTimelineView::minimumSizeHint() const { return {120, sizeHint().height()}; }

void TALVENReactTimelineView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) update();
  QWidget::changeEvent(event);
}

void TALVENReactTimelineView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor dim = timelineRole("textDim");

  // Header: glyph, the sequence's length, and the elapsed time while it runs.
  drawRangeGlyph(p, {6, kTimelineHeaderHeight / 2}, dim);
  p.setFont(monospacedFont(17, QFont::Medium));
  p.setPen(timelineRole("textPrimary"));
  p.drawText(QRectF(20, 0, width() - 20, kTimelineHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, totalText());
  if (const std::optional<QString> elapsed = elapsedText()) {
    p.setFont(monospacedFont(13, QFont::Medium));
    p.setPen(timelineRole("accent2"));
    p.drawText(QRectF(0, 0, width() - 2, kTimelineHeaderHeight), Qt::AlignRight | Qt::AlignVCenter, *elapsed);
  }

  // The time area: one column per group, then the playhead over them.
  const reactTimeline::Geometry g = geometry();
  const QRectF area = timeArea();
  // The plan must come from the same sequence and tempo as the geometry, because columnWidths is
  // indexed by group number below.
  const std::vector<TlvPlanGroup> groups = reactTimeline::plan(seq_, bpm_);
  const QFont timeFont = monospacedFont(10);
  const QFont numberFont = monospacedFont(9, QFont::Bold);
  const QFont chipFont = pointFont(12, QFont::Medium);
  const QFontMetricsF numberMetrics(numberFont), chipMetrics(chipFont);
  qreal x = area.left();
  for (size_t i = 0; i < groups.size(); ++i) {
    const TlvPlanGroup& group = groups[i];
    const qreal w = g.columnWidths[i];
    // A group without duration shows its start alone. One that starts at 500 ms and lasts 250
    // shows the texts of 500 and 750.
    const QString time = group.durMS <= 0 ? timelineClockText(group.startMS)
                                          : timelineClockText(group.startMS) + QStringLiteral(" – ") +
                                                timelineClockText(group.startMS + group.durMS);
    p.setFont(timeFont);
    p.setPen(dim);
    // The text's box ends one gap above the chips, which start at the full timeTextHeight.
    p.drawText(QRectF(x, area.top(), w, timeTextHeight - metrics_.gap), Qt::AlignLeft | Qt::AlignVCenter, time);
    qreal y = area.top() + timeTextHeight;
    for (size_t s = 0; s < group.steps.size(); ++s) {
      const ActionStep& step = group.steps[s];
      const std::string_view stepRole = reactTimeline::stepRole(step.cmd);
      const bool outlined = reactTimeline::isOutlinedRole(stepRole);
      const QString number = QString::number(s + 1);
      const QString text = chipText(step);
      // With a number 6 wide and a text 40 wide the content is 6 + 5 + 40 = 51 and the chip 63. In
      // a column 50 wide the chip is cut to 50, its inside is 38, and the text is elided to 38 -
      // 11 = 27.
      const qreal content = numberMetrics.horizontalAdvance(number) + 5 + chipMetrics.horizontalAdvance(text);
      const QRectF chip(x, y, std::min(content + 2 * chipPadding, w), metrics_.rowH);
      QPainterPath shape;
      shape.addRoundedRect(chip, chipRadius, chipRadius);
      p.fillPath(shape, outlined ? timelineRole("surface2") : timelineRole(stepRole));
      if (outlined) p.strokePath(shape, QPen(timelineRole("line"), 1));

      p.save();
      // The number is not elided, so the clip keeps it within the padding in a narrow column; the
      // restore below lifts the clip before the next chip.
      p.setClipRect(chip.adjusted(chipPadding, 0, -chipPadding, 0));
      const QRectF inside = chip.adjusted(chipPadding, 0, -chipPadding, 0);
      p.setFont(numberFont);
      p.setPen(outlined ? dim : withOpacity(timelineRole("base"), 0.65));
      p.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter, number);
      p.setFont(chipFont);
      p.setPen(outlined ? timelineRole("textPrimary") : timelineRole("base"));
      // The text starts after the number and the same space of 5 as in content. In a very narrow
      // chip the width left would fall below 0, so the elide width is held at 0.
      const qreal textLeft = numberMetrics.horizontalAdvance(number) + 5;
      p.drawText(inside.adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                 chipMetrics.elidedText(text, Qt::ElideRight, std::max<qreal>(inside.width() - textLeft, 0)));
      p.restore();
      y += metrics_.rowH + metrics_.gap;
    }
    x += w + metrics_.gap;
  }
  // At the very end the line stays inside the area.
  if (g.playheadX)
    p.fillRect(QRectF(area.left() + std::min(*g.playheadX, g.width - playheadWidth), area.top(), playheadWidth,
                      area.height()),
               timelineRole("accent2"));

  p.setFont(pointFont(11));
  p.setPen(dim);
  p.drawText(QRectF(0, area.bottom() + spacing, width(), legendHeight), Qt::AlignLeft | Qt::AlignVCenter,
             talvenLocalized(QStringLiteral("react_tl_legend")));
}
