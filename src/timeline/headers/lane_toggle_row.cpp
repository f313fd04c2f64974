/*
 * Paints one lane's dot and name and switches the lane on a click on the dot. The widget keeps the
 * track's id and looks the track up at each paint, so it holds no reference that could outlive the
 * track. A click is a press that arms pressed_ and a release that checks it; the switch itself
 * goes through the edit model, and no repaint is requested here.
 */
#include "timeline/headers/lane_toggle_row.h"

#include "app/colors.h"
#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "project/edit_project.h"
#include "timeline/headers/header_paint.h"
#include "timeline/lanes/lane_rules.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr double kTogglePadding = 30, kDot = 8, kToggleSpacing = 8;

// Any name other than "x", "y" or "z" reads the volume flag.
bool laneOn(const EditTrack& track, const std::string& lane) {
  if (lane == "x") return track.laneXOn;
  if (lane == "y") return track.laneYOn;
  if (lane == "z") return track.laneZOn;
  return track.laneVolOn;
}

}  // namespace

TimelineLaneToggleRow::TimelineLaneToggleRow(TimelinePanelModel& model, std::string trackId, std::string lane,
                                             QWidget* parent)
    : QWidget(parent), model_(model), trackId_(std::move(trackId)), lane_(std::move(lane)) {}

// Centred vertically: a row 25 high puts the dot at (25 − 8) / 2 = 8.5, with no integer rounding
// because kDot is a double.
QRectF TimelineLaneToggleRow::dotRect() const { return {kTogglePadding, (height() - kDot) / 2, kDot, kDot}; }

QRectF TimelineLaneToggleRow::labelRect() const {
  const double x = kTogglePadding + kDot + kToggleSpacing;
  // The label starts at 30 + 8 + 8 = 46; a narrower row gets width 0 and not a negative one.
  return {x, 0, std::max(width() - x, 0.0), static_cast<double>(height())};
}

void TimelineLaneToggleRow::paintEvent(QPaintEvent*) {
  const std::optional<size_t> index = model_.edit().trackIndex(trackId_);
  // The track may have left the project while its row still exists; then nothing is drawn.
  if (!index) return;
  const EditTrack& track = model_.edit().tracks()[*index];
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), withOpacity(Qt::black, 0.22));
  painter.fillRect(QRectF(0, 0, kHeaderStripW, height()), headerStripColour(track));
  const bool on = laneOn(track, lane_);
  const QColor colour = laneColor(QString::fromStdString(lane_));
  painter.setPen(QPen(on ? withOpacity(Qt::black, 0.4) : withOpacity(colour, 0.5), 1));
  painter.setBrush(on ? colour : QColor(Qt::transparent));
  // The inset of half a point keeps the outline, one wide and centred on its path, inside the
  // dot's rectangle.
  painter.drawEllipse(dotRect().adjusted(0.5, 0.5, -0.5, -0.5));
  painter.setFont(pointFont(11, QFont::DemiBold));
  painter.setPen(withOpacity(Qt::white, on ? 0.8 : 0.35));
  const std::string_view key = timeline::laneScale(lane_).toggleKey;
  painter.drawText(labelRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   localized(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()))));
  // The lanes beside carry the same line, so the rows stay paired.
  const bool vol = lane_ == "vol";
  const double lineH = vol ? 1 : 2.5;
  painter.fillRect(QRectF(0, height() - lineH, width(), lineH), withOpacity(Qt::white, vol ? 0.08 : 0.18));
}

void TimelineLaneToggleRow::mousePressEvent(QMouseEvent* event) {
  // Assigned on every press, so a press off the dot or with another button also disarms an earlier
  // one. The whole square around the dot takes the pointer.
  pressed_ = event->button() == Qt::LeftButton && dotRect().contains(event->position());
}

void TimelineLaneToggleRow::mouseReleaseEvent(QMouseEvent* event) {
  const bool pressed = pressed_;
  // Cleared before the toggle and whatever button was released, so a press counts once at most.
  // Releasing outside the dot cancels the click.
  pressed_ = false;
  if (pressed && event->button() == Qt::LeftButton && dotRect().contains(event->position()))
    model_.edit().toggleTrackLaneOn(trackId_, lane_);
}

bool TimelineLaneToggleRow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (dotRect().contains(help->pos()))
      QToolTip::showText(help->globalPos(), localized(QStringLiteral("lane_toggle")), this);
    else
      QToolTip::hideText();
    // The tooltip event is handled here for the whole row, so away from the dot the base class
    // shows nothing either.
    return true;
  }
  return QWidget::event(event);
}
