/*
 * Draws the time axis with its ticks, marker flags, loop handles and triangles, and turns mouse
 * input on it into marker-time moves, seeks, loop changes and marker edits. Painting and hit
 * testing use the same rectangle helpers, worked out afresh from the model, so flags and handles
 * are clickable where they are drawn. hit() classifies a press once; press_ keeps that target
 * through the moves until the release clears it. Model, project and preference signals repaint the
 * whole strip, while setPlayheadTime() repaints only around the playhead triangle.
 */
#include "timeline/ruler/timeline_ruler.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/prefs.h"
#include "project/edit_project.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_panel_model.h"
#include "timeline/ruler/marker_colour.h"
#include "timeline/ruler/ruler_rules.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr double kTickTop = 12, kMajorTickH = 10, kMinorTickH = 5;
// The handle's diameter and the y of its centre; kTriangleY below is likewise a centre, while
// kTickTop and kFlagTop are top edges.
constexpr double kRulerHandle = 12, kHandleY = 11;
constexpr double kTriangleY = 16, kMarkerTriangle = 9, kPlayheadTriangle = 8;
constexpr double kFlagInsetX = 4, kFlagInsetY = 1, kFlagTop = 1;
// Pixels the pointer must travel sideways before a press becomes a drag.
constexpr double kBackgroundDrag = 2, kHandleDrag = 1;

QFont flagFont() { return pointFont(9, QFont::DemiBold); }

// A filled triangle pointing down, as wide as size, centred in rect.
void fillTriangle(QPainter& painter, const QRectF& rect, const QColor& colour) {
  QPainterPath path;
  path.moveTo(rect.left(), rect.top());
  path.lineTo(rect.right(), rect.top());
  path.lineTo(rect.center().x(), rect.bottom());
  path.closeSubpath();
  painter.fillPath(path, colour);
}

}  // namespace

TimelineRuler::TimelineRuler(TimelinePanelModel& model, TimelineRulerLoopSetters loopSetters, QWidget* parent)
    : QWidget(parent), model_(model), loopSetters_(std::move(loopSetters)) {
  setFixedHeight(static_cast<int>(timeline::kRulerH));
  EditProject& edit = model_.edit();
  const auto repaint = [this] { update(); };
  for (auto changed : {&EditProject::markersChanged, &EditProject::markerTimeChanged, &EditProject::fpsChanged,
                       &EditProject::tracksChanged, &EditProject::smpteStartOffsetChanged})
    connect(&edit, changed, this, repaint);
  connect(&model_, &TimelinePanelModel::pxPerSecChanged, this, repaint);
  connect(&model_, &TimelinePanelModel::loopChanged, this, repaint);
  connect(&TALVENPrefs::shared(), &TALVENPrefs::rulerSMPTEChanged, this, repaint);
  keepStyled(*this, [] {});
}

// The flag starts at the marker's x and extends to the right by the width of its name plus the
// insets. The index must be in range, since at() throws otherwise.
QRectF TimelineRuler::flagRect(size_t markerIndex) const {
  const EditMarker& marker = model_.edit().markers().at(markerIndex);
  const QFontMetricsF metrics(flagFont());
  const QString name = QString::fromStdString(marker.name);
  return {timeline::timeToX(marker.time, model_.pxPerSec()), kFlagTop,
          metrics.horizontalAdvance(name) + 2 * kFlagInsetX, metrics.height() + 2 * kFlagInsetY};
}

// The square around a round handle, centred on the loop edge. A loop end of 0 or less puts the end
// handle at the project's end, as in the lanes.
QRectF TimelineRuler::loopHandleRect(bool end) const {
  const timeline::LoopRegion& loop = model_.loop();
  const double t = end ? timeline::loopDrawEnd(loop.end, model_.edit().projectDuration()) : loop.start;
  const double x = timeline::timeToX(t, model_.pxPerSec());
  return {x - kRulerHandle / 2, kHandleY - kRulerHandle / 2, kRulerHandle, kRulerHandle};
}

QRectF TimelineRuler::triangleRect(double t, double size) const {
  const double x = timeline::timeToX(t, model_.pxPerSec());
  // The playhead's size 8 gives a height of 6.4, so its triangle runs from y 12.8 to 19.2.
  const double height = size * 0.8;
  return {x - size / 2, kTriangleY - height / 2, size, height};
}

void TimelineRuler::setPlayheadTime(double t) {
  // NaN never equals itself, so without the second test a repeated NaN would pass as a change each
  // time.
  if (t == playheadTime_ || (std::isnan(t) && std::isnan(playheadTime_))) return;
  // Taken before the time is overwritten, because the old triangle has to be erased even when the
  // new time shows none. The extra pixel on each side covers antialiased edges.
  const QRectF before = triangleRect(playheadTime_, kPlayheadTriangle);
  playheadTime_ = t;
  update(before.toAlignedRect().adjusted(-1, -1, 1, 1));
  if (timeline::playheadShown(t)) update(triangleRect(t, kPlayheadTriangle).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TimelineRuler::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF exposed = event->rect();
  painter.fillRect(rect(), withOpacity(Qt::white, 0.02));

  const EditProject& edit = model_.edit();
  const double pxPerSec = model_.pxPerSec();
  const bool smpte = TALVENPrefs::shared().rulerSMPTE();
  // The wider SMPTE labels can need coarser ticks: at 40 points per second plain labels come every
  // 2 s (80 points, at least 64), SMPTE ones every 5 s (80 is under 84).
  const timeline::RulerTicks ticks = timeline::rulerTicks(pxPerSec, smpte, edit.projectDuration());
  const QColor line = themeColor(QStringLiteral("line"));
  painter.setFont(monospacedFont(9));
  const QFontMetricsF labelMetrics(painter.font());
  for (int n : timeline::rulerTickSeconds(ticks)) {
    const double x = timeline::timeToX(n, pxPerSec);
    // The minor step divides the major one for every spacing in the table, so no labelled second
    // is stepped over.
    const bool major = n % ticks.major == 0;
    // Ticks run from left to right, so the first one past the exposed area ends the loop.
    if (x > exposed.right() + 1) break;
    painter.fillRect(QRectF(x, kTickTop, 1, major ? kMajorTickH : kMinorTickH), line);
    if (!major) continue;
    const QString label = QString::fromStdString(timeline::rulerLabel(n, smpte, edit.fps()));
    const QRectF labelRect(x + 3, 0, labelMetrics.horizontalAdvance(label) + 1, labelMetrics.height());
    // Tested by the label's own rectangle, since a label can reach into the exposed area from a
    // tick that lies to its left.
    if (!labelRect.intersects(exposed)) continue;
    painter.setPen(withOpacity(Qt::white, 0.4));
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignTop, label);
  }

  painter.setFont(flagFont());
  // Later markers paint over earlier ones; flagAt() searches in the opposite order to match.
  for (size_t i = 0; i < edit.markers().size(); ++i) {
    const QRectF flag = flagRect(i);
    if (!flag.intersects(exposed)) continue;
    painter.setPen(Qt::NoPen);
    painter.setBrush(markerColour());
    painter.drawRoundedRect(flag, 3, 3);
    painter.setPen(Qt::black);
    painter.drawText(flag.adjusted(kFlagInsetX, kFlagInsetY, -kFlagInsetX, -kFlagInsetY), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(edit.markers()[i].name));
  }

  const QColor accent = themeColor(QStringLiteral("accent2"));
  // The same condition as in hit(): handles that are not drawn cannot be grabbed.
  if (model_.loop().on) {
    painter.setPen(QPen(withOpacity(Qt::black, 0.4), 0.5));
    painter.setBrush(accent);
    for (bool end : {false, true}) painter.drawEllipse(loopHandleRect(end));
  }

  // Drawn before the playhead, which therefore covers it where the two meet.
  fillTriangle(painter, triangleRect(edit.markerTime(), kMarkerTriangle), accent);
  if (timeline::playheadShown(playheadTime_))
    fillTriangle(painter, triangleRect(playheadTime_, kPlayheadTriangle), withOpacity(Qt::white, 0.85));
}

std::optional<size_t> TimelineRuler::flagAt(QPointF point) const {
  // The last flag is drawn on top, so it takes the click.
  for (size_t i = model_.edit().markers().size(); i-- > 0;)
    if (flagRect(i).contains(point)) return i;
  return std::nullopt;
}

// Loop handles win over flags, and a point on neither keeps the default target of Press.
TimelineRuler::Press TimelineRuler::hit(QPointF point) const {
  Press press;
  press.x = point.x();
  if (model_.loop().on) {
    // The end handle is painted last, so it is tried first where the two overlap.
    for (bool end : {true, false}) {
      const QRectF handle = loopHandleRect(end);
      const QPointF d = point - handle.center();
      // Compares squared distances: with a diameter of 12 the limit is 36, a radius of 6, so the
      // corners of the square do not count.
      if (d.x() * d.x() + d.y() * d.y() <= kRulerHandle * kRulerHandle / 4) {
        press.target = end ? Target::loopEnd : Target::loopStart;
        return press;
      }
    }
  }
  if (const std::optional<size_t> flag = flagAt(point)) {
    press.target = Target::flag;
    press.marker = *flag;
  }
  return press;
}

void TimelineRuler::moveMarkerTimeTo(double x) { model_.edit().moveMarkerTime(x / model_.pxPerSec()); }

void TimelineRuler::goToMarker(const EditMarker& marker) {
  // Copied because the reference may point into the project's own marker list, which the next call
  // is handed to. The seek gets the marker's own time, not the marker time read back after the
  // move.
  const double time = marker.time;
  model_.edit().moveMarkerTime(time);
  model_.seek(time);
}

void TimelineRuler::editMarker(const EditMarker& marker) {
  model_.editMarkerID = marker.id;
  model_.newMarkerName = marker.name;
  model_.editMarkerTime = marker.time;
  // Raised last, since the sheet reads the three fields above when it is built.
  model_.setShowMarkerSheet(true);
}

void TimelineRuler::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  press_ = hit(event->position());
}

void TimelineRuler::mouseMoveEvent(QMouseEvent* event) {
  // After a double click the rest of the gesture is ignored, so a small slip of the pointer does
  // not move anything.
  if (!press_ || press_->afterDoubleClick) return;
  const double x = event->position().x();
  const double minimum = press_->target == Target::loopStart || press_->target == Target::loopEnd ? kHandleDrag
                                                                                                  : kBackgroundDrag;
  // A background press at x 100 starts to drag at 98 or 102, a handle already at 99 or 101. Once
  // dragging, coming back near the start still counts as movement.
  if (!press_->dragging && std::abs(x - press_->x) < minimum) return;
  press_->dragging = true;
  switch (press_->target) {
    case Target::background: moveMarkerTimeTo(x); break;
    // Left of the ruler's origin the time is held at 0.
    case Target::loopStart: loopSetters_.start(std::max(x, 0.0) / model_.pxPerSec()); break;
    case Target::loopEnd: loopSetters_.end(std::max(x, 0.0) / model_.pxPerSec()); break;
    case Target::flag: break;  // a flag has no drag
  }
}

void TimelineRuler::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !press_) return QWidget::mouseReleaseEvent(event);
  const Press press = *press_;
  // The press is over before anything is acted on, so whatever the calls below set off finds no
  // press in progress.
  press_.reset();
  // A drag has already applied its moves and a double click its action; acting again here would
  // repeat them.
  if (press.dragging || press.afterDoubleClick) return;
  if (press.target == Target::background) {
    moveMarkerTimeTo(event->position().x());
  } else if (press.target == Target::flag && press.marker < model_.edit().markers().size()) {
    goToMarker(model_.edit().markers()[press.marker]);
  }
}

// Qt delivers press, release, double click, release, so the first click has already had its
// effect: on a flag it goes to the marker, and the second click then opens the sheet.
void TimelineRuler::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  Press press = hit(event->position());
  press.afterDoubleClick = true;
  press_ = press;
  if (press.target == Target::background) {
    moveMarkerTimeTo(event->position().x());
    // The marker time is read back after the move, so the seek goes to the time the project
    // settled on, not to the raw pointer time.
    model_.seek(model_.edit().markerTime());
  } else if (press.target == Target::flag) {
    editMarker(model_.edit().markers()[press.marker]);
  }
}

void TimelineRuler::contextMenuEvent(QContextMenuEvent* event) {
  const std::optional<size_t> flag = flagAt(event->pos());
  if (!flag) return QWidget::contextMenuEvent(event);
  // A copy, because exec() runs its own event loop, in which the marker list may change while the
  // menu is open.
  const EditMarker marker = model_.edit().markers()[*flag];
  QMenu menu(this);
  connect(menu.addAction(localized(QStringLiteral("marker_goto"))), &QAction::triggered, this,
          [this, marker] { goToMarker(marker); });
  connect(menu.addAction(localized(QStringLiteral("marker_edit"))), &QAction::triggered, this,
          [this, marker] { editMarker(marker); });
  menu.addSeparator();
  QAction* remove = menu.addAction(localized(QStringLiteral("marker_delete")));
  remove->setObjectName(QStringLiteral("destructive"));
  // Only the id is captured, so the removal does not depend on the marker's position in the list.
  connect(remove, &QAction::triggered, this, [this, id = marker.id] { model_.edit().removeMarker(id); });
  menu.exec(event->globalPos());
}
