/*
 * Draws one track's header row by hand and turns clicks on it into edits of the project or the
 * panel's expanded set. partRect is the one source of geometry: painting, hit testing and the
 * menu's position all go through it, so a control is clicked where it is drawn. A click runs from
 * the press, which remembers the part under the pointer, through the release, which compares, to
 * act. The row holds the track's id and no copy of its data, so a repaint is enough to show a
 * change.
 */
#include "timeline/headers/track_header_row.h"

#include "app/colors.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "project/edit_project.h"
#include "timeline/headers/header_paint.h"
#include "timeline/headers/header_rules.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {

// The mode rectangle (kModeW) is wider than the chip drawn in it (kChipW), so the click target
// reaches a little past the visible chip.
constexpr double kHeaderPadding = 8, kHeaderSpacing = 6, kChevronW = 12, kBadge = 15, kMotionW = 14, kFlag = 16;
constexpr double kModeW = 22, kChipW = 18, kChipH = 16;
const QColor kMuteColour = QColor::fromRgbF(0.78f, 0.43f, 0.84f);
const QColor kSelected = QColor::fromRgbF(0.36f, 0.88f, 0.88f);

}  // namespace

TimelineTrackHeaderRow::TimelineTrackHeaderRow(TimelinePanelModel& model, std::string trackId, QWidget* parent)
    : QWidget(parent), model_(model), trackId_(std::move(trackId)) {
  // These two signals cover selection and expansion. A change of name, mute, solo or automation
  // mode does not repaint the row through them, so whoever holds the row has to call update() for
  // those.
  connect(&model_.edit(), &EditProject::selectedIDChanged, this, [this] { update(); });
  connect(&model_, &TimelinePanelModel::expandedChanged, this, [this] { update(); });
}

// Points into the project's own track list, so use it at once and fetch it again after an edit
// instead of keeping it.
const EditTrack* TimelineTrackHeaderRow::track() const {
  const std::optional<size_t> index = model_.edit().trackIndex(trackId_);
  return index ? &model_.edit().tracks()[*index] : nullptr;
}

// Chevron and badge are laid out from the left edge, the other controls from the right, and the
// name takes what remains. An object row 200 wide has mode at 170, solo at 148, mute at 126 and
// motion at 106; the name starts at 47 and ends at 100, so it is 53 wide. A missing track gives an
// empty rectangle, which contains no point, so hit tests then find nothing.
QRectF TimelineTrackHeaderRow::partRect(Part part) const {
  const EditTrack* t = track();
  if (!t) return {};
  const bool object = timeline::isObjectTrack(*t);
  const double w = width(), h = height();
  const auto centred = [h](double x, double width, double height) { return QRectF(x, (h - height) / 2, width, height); };
  // The trailing controls, right to left: mode menu, S, M, motion badge.
  const double modeX = w - kHeaderPadding - kModeW;
  // A bed row has no mode menu, so solo moves right into its place: at width 200 it starts at 176
  // instead of 148.
  const double soloX = (object ? modeX - kHeaderSpacing : w - kHeaderPadding) - kFlag;
  const double muteX = soloX - kHeaderSpacing - kFlag;
  const double motionX = muteX - kHeaderSpacing - kMotionW;
  const double badgeX = kHeaderPadding + kChevronW + kHeaderSpacing;
  const double nameX = badgeX + kBadge + kHeaderSpacing;
  // The name stops before the leftmost trailing control, which is the motion badge for objects and
  // mute for beds.
  const double nameEnd = (object ? motionX : muteX) - kHeaderSpacing;
  switch (part) {
    case Part::chevron: return {kHeaderPadding, 0, kChevronW, h};
    case Part::badge: return centred(badgeX, kBadge, kBadge);
    // In a narrow row the trailing controls move left past the name's start (below 147 for an
    // object). The width then stays at 0, because a negative one would still contain points in Qt.
    case Part::name: return {nameX, 0, std::max(nameEnd - nameX, 0.0), h};
    case Part::motion: return object ? QRectF(motionX, 0, kMotionW, h) : QRectF();
    case Part::mute: return centred(muteX, kFlag, kFlag);
    case Part::solo: return centred(soloX, kFlag, kFlag);
    case Part::mode: return object ? centred(modeX, kModeW, kChipH) : QRectF();
  }
  return {};
}

void TimelineTrackHeaderRow::paintEvent(QPaintEvent*) {
  const EditTrack* t = track();
  if (!t) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool object = timeline::isObjectTrack(*t);
  const bool selected = model_.edit().selectedID() == t->id;
  // Later fills cover earlier ones, so the background has to come before the strip and the bottom
  // line.
  painter.fillRect(rect(), selected ? withOpacity(kSelected, 0.12) : withOpacity(Qt::white, 0.03));
  painter.fillRect(QRectF(0, 0, kHeaderStripW, height()), headerStripColour(*t));
  painter.fillRect(QRectF(0, height() - 1, width(), 1), themeColor(QStringLiteral("line")));

  painter.setPen(withOpacity(Qt::white, 0.5));
  painter.setFont(pointFont(9, QFont::DemiBold));
  const bool expanded = model_.expanded().contains(trackId_);
  painter.drawText(partRect(Part::chevron), Qt::AlignCenter, expanded ? QStringLiteral("\u2304") : QStringLiteral("\u203A"));

  const QRectF badge = partRect(Part::badge);
  // The number's colour is derived from this fill further down, so it stays readable on whatever
  // colour the object has.
  const QColor badgeFill =
      object ? objectColor(QString::fromStdString(t->id), static_cast<int>(t->number)) : withOpacity(Qt::white, 0.12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(badgeFill);
  painter.drawEllipse(badge);
  painter.setFont(monospacedFont(9, QFont::Bold));
  painter.setPen(object ? contrastTextColor(badgeFill) : withOpacity(Qt::white, 0.8));
  painter.drawText(badge, Qt::AlignCenter, object ? QString::number(t->number) : QStringLiteral("B"));

  const QRectF name = partRect(Part::name);
  painter.setFont(pointFont(11, QFont::Medium));
  painter.setPen(withOpacity(Qt::white, 0.85));
  // The cast rounds the width down, so the name is shortened to fit inside its rectangle and not a
  // fraction past it.
  painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(QString::fromStdString(t->name), Qt::ElideRight,
                                                    static_cast<int>(name.width())));

  if (object) {
    const timeline::MotionBadge motion = timeline::motionBadge(*t);
    painter.setFont(monospacedFont(9, QFont::Bold));
    painter.setPen(motion.colour);
    painter.drawText(partRect(Part::motion), Qt::AlignCenter, motion.text);
  }

  // Sets pen, brush and font itself, since the painter keeps whatever the previous step left. The
  // box is filled without an outline, then the pen is set again for the letter.
  const auto flag = [&](const QRectF& box, const QString& letter, bool on, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? colour : withOpacity(Qt::white, 0.06));
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(pointFont(9, QFont::Bold));
    painter.setPen(on ? QColor(Qt::black) : withOpacity(Qt::white, 0.5));
    painter.drawText(box, Qt::AlignCenter, letter);
  };
  flag(partRect(Part::mute), QStringLiteral("M"), t->muted, kMuteColour);
  flag(partRect(Part::solo), QStringLiteral("S"), t->solo, laneColor(QStringLiteral("y")));

  if (object) {
    const QRectF frame = partRect(Part::mode);
    // Centres the chip in the wider click area: a mode rectangle from 170 to 192 has its centre at
    // 181, so the chip runs from 172 to 190.
    const QRectF chip(frame.center().x() - kChipW / 2, frame.top(), kChipW, kChipH);
    const QColor colour = timeline::automationModeColor(t->automationMode);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colour, 0.25));
    painter.drawRoundedRect(chip, 4, 4);
    painter.setFont(monospacedFont(9, QFont::Bold));
    painter.setPen(colour);
    painter.drawText(chip, Qt::AlignCenter, timeline::automationModeLetter(t->automationMode));
  }
}

// The order matters once a narrow row makes rectangles overlap: the first match wins, and the
// controls come before the name. Motion is in the list so that its help text can be found.
// Part::badge is not returned; a hit there is reported as the name.
std::optional<TimelineTrackHeaderRow::Part> TimelineTrackHeaderRow::partAt(QPointF point) const {
  for (Part part : {Part::chevron, Part::mute, Part::solo, Part::mode, Part::motion}) {
    if (partRect(part).contains(point)) return part;
  }
  // The badge and the name are one click target: their whole stack.
  if (partRect(Part::badge).united(partRect(Part::name)).contains(point)) return Part::name;
  return std::nullopt;
}

void TimelineTrackHeaderRow::mousePressEvent(QMouseEvent* event) {
  // A press of another button clears the remembered part, so it also cancels a left click in
  // progress.
  pressed_ = event->button() == Qt::LeftButton ? partAt(event->position()) : std::nullopt;
}

void TimelineTrackHeaderRow::mouseReleaseEvent(QMouseEvent* event) {
  // Taken and cleared before anything else, so each release ends the press even when nothing is
  // done.
  const std::optional<Part> pressed = pressed_;
  pressed_.reset();
  // A control acts when released over itself.
  if (event->button() == Qt::LeftButton && pressed && partAt(event->position()) == pressed) act(*pressed);
}

// The track may have gone between press and release, or since the row was made, so it is looked up
// again before any edit.
void TimelineTrackHeaderRow::act(Part part) {
  if (!track()) return;
  EditProject& edit = model_.edit();
  switch (part) {
    case Part::chevron: model_.setExpanded(trackId_, !model_.expanded().contains(trackId_)); break;
    case Part::badge:
    case Part::name: edit.setSelectedID(trackId_); break;
    case Part::mute: edit.toggleTrackMute(trackId_); break;
    case Part::solo: edit.toggleTrackSolo(trackId_); break;
    case Part::mode: openModeMenu(); break;
    case Part::motion: break;  // shown with its help text, not pressed
  }
}

// popup() returns at once, so the menu is held in a member while it is open. A menu left from an
// earlier click is deleted first; its destroyed signal clears the member before the new menu is
// stored.
void TimelineTrackHeaderRow::openModeMenu() {
  delete modeMenu_;
  modeMenu_ = new QMenu(this);
  modeMenu_->setAttribute(Qt::WA_DeleteOnClose);
  // The comparison keeps the end of an older menu from clearing the pointer to a newer one.
  connect(modeMenu_, &QObject::destroyed, this, [this, menu = modeMenu_] {
    if (modeMenu_ == menu) modeMenu_ = nullptr;
  });
  // Each action keeps just the pointer to its mode text, so the entries of kHeaderModes must
  // outlive the menu.
  for (const char* mode : timeline::kHeaderModes) {
    connect(modeMenu_->addAction(timeline::capitalisedMode(mode)), &QAction::triggered, this,
            [this, mode] { model_.edit().setTrackAutomationMode(trackId_, mode); });
  }
  modeMenu_->popup(mapToGlobal(partRect(Part::mode).bottomLeft().toPoint()));
}

QString TimelineTrackHeaderRow::helpText(const EditTrack& t, Part part) const {
  switch (part) {
    case Part::chevron:
      return localized(model_.expanded().contains(trackId_) ? QStringLiteral("tl_lanes_hide")
                                                            : QStringLiteral("tl_lanes_show"));
    case Part::badge:
    case Part::name:
      return localized(timeline::isObjectTrack(t) ? QStringLiteral("tl_object_number") : QStringLiteral("tl_bed"));
    case Part::motion: return localized(QString::fromLatin1(timeline::motionBadge(t).helpKey));
    case Part::mute: return localized(QStringLiteral("tl_mute"));
    case Part::solo: return localized(QStringLiteral("tl_solo"));
    // The translated text needs a %1 placeholder for the mode's name.
    case Part::mode: return localized(QStringLiteral("automation_mode_is")).arg(timeline::capitalisedMode(t.automationMode));
  }
  return {};
}

bool TimelineTrackHeaderRow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const EditTrack* t = track();
    // A part is looked for only when the track exists, so a part found also means that t can be
    // dereferenced below.
    const std::optional<Part> part = t ? partAt(help->pos()) : std::nullopt;
    if (part)
      QToolTip::showText(help->globalPos(), helpText(*t, *part), this);
    else
      QToolTip::hideText();
    // Handled in both cases, which keeps the default tooltip handling from running as well.
    return true;
  }
  return QWidget::event(event);
}
