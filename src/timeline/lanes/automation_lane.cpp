/*
 * Draws one lane's breakpoints and edits them with the mouse. Points are read from the project for
 * each paint and hit test, and lane_rules turns values into pixels and back; the widget's left
 * edge is time zero. A gesture lives in press_: the press notes the handle under the pointer, a
 * move may turn it into a drag, and the release ends the drag or adds a point. A double click
 * replaces press_, so its own release adds nothing. The dragged point's id is shared through the
 * panel model, and the labels read it from there.
 */
#include "timeline/lanes/automation_lane.h"

#include "app/colors.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "project/edit_project.h"
#include "project/timecode.h"
#include "timeline/lanes/lane_rules.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

namespace {

// kPointHandle is the handle's diameter, so its radius is 5.5 for drawing and for clicks.
constexpr double kPointHandle = 11, kLabelInsetX = 4, kLabelInsetY = 1, kLabelGap = 9;
constexpr double kDragStart = 1;

// One lasting empty lane, so that lanePoints can return a reference even when the track has gone.
const Lane& noPoints() {
  static const Lane empty;
  return empty;
}

QString keyText(std::string_view key) {
  return localized(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
}

}  // namespace

TimelineAutomationLane::TimelineAutomationLane(TimelinePanelModel& model, std::string trackId, std::string lane,
                                               QWidget* parent)
    : QWidget(parent), model_(model), trackId_(std::move(trackId)), lane_(std::move(lane)) {
  setObjectName(QStringLiteral("lane_") + QString::fromStdString(lane_));
  const auto repaint = [this] { update(); };
  // Each signal changes something drawn: the points, the timecode in a dragged point's label, or
  // the horizontal scale.
  connect(&model_.edit(), &EditProject::tracksChanged, this, repaint);
  connect(&model_.edit(), &EditProject::fpsChanged, this, repaint);
  connect(&model_, &TimelinePanelModel::pxPerSecChanged, this, repaint);
  keepStyled(*this, [] {});
}

namespace {

// The reference leads into the project's data, so it is fetched for each use and not kept across
// an edit.
const Lane& lanePoints(const EditProject& edit, const std::string& trackId, const std::string& lane) {
  const EditTracks& tracks = edit.tracks();
  const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const EditTrack& t) { return t.id == trackId; });
  return track == tracks.end() ? noPoints() : track->lane(lane);
}

}  // namespace

QPointF TimelineAutomationLane::handleCentre(const Breakpoint& point) const {
  return {point.time * model_.pxPerSec(), timeline::laneValueY(lane_, point.value, height())};
}

QRectF TimelineAutomationLane::handleRect(const Breakpoint& point) const {
  const QPointF centre = handleCentre(point);
  return {centre.x() - kPointHandle / 2, centre.y() - kPointHandle / 2, kPointHandle, kPointHandle};
}

// Measuring and painting both take the font from here; with different fonts the text would not fit
// its box.
QFont TimelineAutomationLane::labelFont(bool dragged) const { return monospacedFont(dragged ? 11 : 10, QFont::DemiBold); }

QString TimelineAutomationLane::timeText(const Breakpoint& point) const {
  return QString::fromStdString(formatTimecode(true, point.time, model_.edit().fps()));
}

QString TimelineAutomationLane::labelText(const Breakpoint& point) const {
  const QString value = QString::fromStdString(timeline::laneValueText(lane_, point.value));
  // dragBP is empty while nothing is dragged, and an empty optional equals no id, so then every
  // label shows its value alone.
  return model_.drag.dragBP == point.id ? timeText(point) + QStringLiteral("  ") + value : value;
}

// The width follows the text, so the box grows when a drag adds the time. It starts 9 right of the
// handle's centre, which leaves 3.5 between the handle's edge and the label.
QRectF TimelineAutomationLane::labelRect(const Breakpoint& point) const {
  const QFontMetricsF metrics(labelFont(model_.drag.dragBP == point.id));
  const QPointF centre = handleCentre(point);
  return {centre.x() + kLabelGap, timeline::laneLabelTop(centre.y(), height()),
          metrics.horizontalAdvance(labelText(point)) + 2 * kLabelInsetX, metrics.height() + 2 * kLabelInsetY};
}

void TimelineAutomationLane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const timeline::LaneScale& scale = timeline::laneScale(lane_);
  const QColor colour = laneColor(QString::fromStdString(lane_));
  const double h = height();
  painter.fillRect(rect(), withOpacity(Qt::black, 0.25));
  // Half height is the middle of the lane's range: 0 for x, y and z, 0.5 for vol.
  painter.fillRect(QRectF(0, h * 0.5, width(), 1), themeColor(QStringLiteral("line")));

  painter.setFont(monospacedFont(10, QFont::DemiBold));
  painter.setPen(withOpacity(colour, 0.6));
  painter.drawText(QRectF(5, 2, width() - 5, h - 4), Qt::AlignLeft | Qt::AlignTop, keyText(scale.topKey));
  painter.drawText(QRectF(5, 2, width() - 5, h - 4), Qt::AlignLeft | Qt::AlignBottom, keyText(scale.bottomKey));

  const Lane& points = lanePoints(model_.edit(), trackId_, lane_);
  // A single point has no line, just its handle and label. The line joins points in list order, so
  // it runs forward in time only while the list is sorted by time.
  if (points.size() > 1) {
    QPainterPath curve(handleCentre(points.front()));
    for (size_t i = 1; i < points.size(); ++i) curve.lineTo(handleCentre(points[i]));
    QPen pen(withOpacity(colour, 0.9), 2);
    pen.setMiterLimit(10);
    painter.strokePath(curve, pen);
  }

  const QColor accent = themeColor(QStringLiteral("accent2"));
  // Each point's label is drawn before its handle, and later points cover earlier ones. handleAt
  // searches backwards to match, so a change of order here needs the same change there.
  for (const Breakpoint& point : points) {
    const bool dragged = model_.drag.dragBP == point.id;
    const QRectF label = labelRect(point);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dragged ? accent : withOpacity(Qt::black, 0.6));
    painter.drawRoundedRect(label, 3, 3);
    painter.setFont(labelFont(dragged));
    painter.setPen(dragged ? QColor(Qt::black) : withOpacity(Qt::white, 0.92));
    painter.drawText(label, Qt::AlignCenter, labelText(point));
    painter.setPen(QPen(withOpacity(Qt::black, 0.6), 1));
    painter.setBrush(colour);
    painter.drawEllipse(handleRect(point));
  }

  const bool vol = lane_ == "vol";
  const double lineH = vol ? 1 : 2.5;
  painter.fillRect(QRectF(0, h - lineH, width(), lineH), withOpacity(Qt::white, vol ? 0.08 : 0.18));
}

// Compares squared distances with 5.5 squared, 30.25. A pointer 3 across and 4 down (25) hits; one
// at 5 and 5 (50) is inside handleRect but outside the circle, and misses.
std::optional<std::string> TimelineAutomationLane::handleAt(QPointF at) const {
  const Lane& points = lanePoints(model_.edit(), trackId_, lane_);
  // The last handle is drawn on top, so it takes the click.
  for (auto point = points.rbegin(); point != points.rend(); ++point) {
    const QPointF d = at - handleCentre(*point);
    if (d.x() * d.x() + d.y() * d.y() <= kPointHandle * kPointHandle / 4) return point->id;
  }
  return std::nullopt;
}

void TimelineAutomationLane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  press_ = Press{.point = handleAt(event->position()), .at = event->position()};
  // Qt delivers a double click as press, release, double click, release. This flag outlives the
  // first release, so the double click handler can tell where the first click began.
  clickBeganOnHandle_ = press_->point.has_value();
}

void TimelineAutomationLane::mouseMoveEvent(QMouseEvent* event) {
  // A move that began on the empty lane is ignored, and its release still adds a point.
  if (!press_ || !press_->point || press_->doubleClick) return;
  const QPointF at = event->position();
  // Movement of one pixel on either axis starts the drag. Once started it is not tested again, so
  // the point can be brought back to where it began.
  if (!press_->dragging && std::abs(at.x() - press_->at.x()) < kDragStart &&
      std::abs(at.y() - press_->at.y()) < kDragStart)
    return;
  press_->dragging = true;
  model_.drag.dragBP = press_->point;
  // Time and value are clamped, so a pointer outside the lane holds the point at the nearest
  // limit.
  const timeline::LaneTimeValue tv =
      timeline::laneTimeValueAt(lane_, at.x(), at.y(), model_.pxPerSec(), height(), model_.edit().projectDuration());
  // The point is named by id and not by its place in the list, so passing a neighbour does not
  // switch the drag to another point.
  model_.edit().moveLanePoint(trackId_, lane_, *press_->point, tv.time, tv.value);
  // Assigning dragBP sends no signal, so the repaint that changes the label is asked for here.
  update();
}

void TimelineAutomationLane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !press_) return QWidget::mouseReleaseEvent(event);
  // Copied and cleared first, so each way out below leaves no press behind.
  const Press press = *press_;
  press_.reset();
  if (press.dragging) {
    model_.drag.dragBP.reset();
    update();
    return;
  }
  // A click on a handle is its own; the second click of a double click adds nothing.
  if (press.point || press.doubleClick) return;
  // The new point goes where the button came up, which may differ from where it went down.
  const QPointF at = event->position();
  const timeline::LaneTimeValue tv =
      timeline::laneTimeValueAt(lane_, at.x(), at.y(), model_.pxPerSec(), height(), model_.edit().projectDuration());
  model_.edit().addLanePoint(trackId_, lane_, tv.time, tv.value);
}

// On an empty spot the first click adds a point, and the second finds that new handle under the
// pointer. clickBeganOnHandle_ is still false then, so the new point stays. With doubleClick set,
// the moves and the release that follow do nothing.
void TimelineAutomationLane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // Only a double click that began on a handle deletes: one on the lane has
  // just put a point under the pointer with its first click.
  press_ = Press{.point = handleAt(event->position()), .at = event->position(), .doubleClick = true};
  if (clickBeganOnHandle_ && press_->point) model_.edit().deleteLanePoint(trackId_, lane_, *press_->point);
}

bool TimelineAutomationLane::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const Lane& points = lanePoints(model_.edit(), trackId_, lane_);
    // A miss and an id that is no longer in the lane both end at points.end(), which hides the
    // tooltip.
    const std::optional<std::string> id = handleAt(help->pos());
    const auto point = id ? std::find_if(points.begin(), points.end(), [&](const Breakpoint& p) { return p.id == *id; })
                          : points.end();
    if (point == points.end()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(),
                         timeText(*point) + QStringLiteral("  ") +
                             QString::fromStdString(timeline::laneValueText(lane_, point->value)),
                         this);
    }
    return true;
  }
  return QWidget::event(event);
}
