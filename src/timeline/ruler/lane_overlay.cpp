/*
 * Paints marker lines, the marker-time line and the loop band over the lanes, from the model's
 * current values at each repaint. Project, zoom and loop signals trigger the repaints. The
 * playhead is a child widget moved by setPlayheadTime(), apart from that painting. An event filter
 * on the parent keeps the overlay at the content's size and on top of its siblings.
 */
#include "timeline/ruler/lane_overlay.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "project/edit_project.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_panel_model.h"
#include "timeline/panel/timeline_rows.h"
#include "timeline/ruler/marker_colour.h"
#include "timeline/ruler/ruler_rules.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

TimelineLaneOverlay::TimelineLaneOverlay(TimelinePanelModel& model, QWidget* content)
    : QWidget(content), model_(model), playhead_(new TimelineFill(QString(), 0.7, this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("laneOverlay"));
  playhead_->setObjectName(QStringLiteral("lanePlayhead"));
  playhead_->hide();
  EditProject& edit = model_.edit();
  const auto repaint = [this] { update(); };
  for (auto changed : {&EditProject::markersChanged, &EditProject::markerTimeChanged, &EditProject::tracksChanged})
    connect(&edit, changed, this, repaint);
  connect(&model_, &TimelinePanelModel::pxPerSecChanged, this, repaint);
  connect(&model_, &TimelinePanelModel::loopChanged, this, repaint);
  keepStyled(*this, [] {});
  // Resizes and new children are events of the parent, so the overlay can see them only through a
  // filter.
  content->installEventFilter(this);
  setGeometry(content->rect());
  raise();
}

void TimelineLaneOverlay::setPlayheadTime(double t) {
  playhead_->setVisible(timeline::playheadShown(t));
  // Time 0, negative times and NaN hide the line and leave its geometry alone, so no NaN reaches
  // the rounding below.
  if (!timeline::playheadShown(t)) return;
  // The position uses the zoom at the time of this call; a later zoom change moves the line only
  // when the time is set again.
  playhead_->setGeometry(static_cast<int>(std::lround(timeline::timeToX(t, model_.pxPerSec()))), 0, 1, height());
}

bool TimelineLaneOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget()) {
    if (event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      // Only the height follows the content here; x stays where the last time put it.
      playhead_->resize(1, height());
    } else if (event->type() == QEvent::ChildAdded) {
      raise();  // rows built later go under the overlay
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TimelineLaneOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const EditProject& edit = model_.edit();
  const double pxPerSec = model_.pxPerSec();
  const double h = height();
  const QColor accent = themeColor(QStringLiteral("accent2"));

  const QColor markerLine = withOpacity(markerColour(), 0.5);
  for (const EditMarker& marker : edit.markers())
    painter.fillRect(QRectF(timeline::timeToX(marker.time, pxPerSec), 0, 1, h), markerLine);
  painter.fillRect(QRectF(timeline::timeToX(edit.markerTime(), pxPerSec), 0, 1, h), withOpacity(accent, 0.8));

  const timeline::LoopRegion& loop = model_.loop();
  const double a = timeline::timeToX(loop.start, pxPerSec);
  const double b = timeline::timeToX(timeline::loopDrawEnd(loop.end, edit.projectDuration()), pxPerSec);
  // An end before the start gives a band of zero width instead of a negative one; the two edge
  // lines below are still drawn.
  painter.fillRect(QRectF(a, 0, std::max(b - a, 0.0), h), withOpacity(accent, loop.on ? 0.1 : 0.035));
  for (double x : {a, b}) painter.fillRect(QRectF(x, 0, 1, h), withOpacity(accent, loop.on ? 0.7 : 0.3));
}
