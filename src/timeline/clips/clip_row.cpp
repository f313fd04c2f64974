/*
 * Shows one track of the project as a painted row and turns mouse gestures on it into edits. A
 * paint builds a key and either copies the kept picture or draws it anew through paintRow and
 * paintClip. A gesture runs from the press through partAt to dragTo at each move and endDrag at
 * the release. Both sides meet in clipRect and the model's drag state, so a clip is drawn and
 * hit-tested where the drag has put it before the project knows.
 */
#include "timeline/clips/clip_row.h"

#include "app/colors.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/shared_routines.h"
#include "project/edit_project.h"
#include "project/timecode.h"
#include "timeline/clips/clip_menu.h"
#include "timeline/clips/clip_rules.h"
#include "timeline/clips/waveform_image.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace {

// The fade handles' hit squares, in clip coordinates.
QRectF fadeHitSquare(double x) { return {x - 8, -3, timeline::kFadeHit, timeline::kFadeHit}; }

double fadeInX(const EditTrack& track, double pxPerSec, double clipW) { return std::min(track.fadeIn * pxPerSec, clipW); }
double fadeOutX(const EditTrack& track, double pxPerSec, double clipW) {
  return std::max(clipW - track.fadeOut * pxPerSec, 0.0);
}

QColor clipColour(const EditTrack& track) {
  if (track.type == "spatial_object")
    return objectColor(QString::fromStdString(track.id), static_cast<int>(track.number));
  return withOpacity(Qt::white, 0.7);
}

QString clipLabel(const EditTrack& track) {
  QString label;
  if (track.locked) label += QStringLiteral("\U0001F512 ");
  if (!track.emoji.empty()) label += QString::fromStdString(track.emoji) + QLatin1Char(' ');
  return label + QString::fromStdString(track.name);
}

// The part of a widget its ancestors leave on screen (a scroll area's viewport
// cuts a row), found along the parent chain without looking at siblings.
QRect shownPart(const QWidget& widget) {
  QRect shown = widget.rect();
  QPoint offset;
  // offset grows into the widget's position within each ancestor; shifting the ancestor's
  // rectangle back by it gives widget coordinates. A row at x -300 in a viewport 800 wide keeps
  // 300 to 1100. The walk ends at the window, whose position is not relative to a parent's area.
  for (const QWidget* w = &widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    offset += w->pos();
    shown &= w->parentWidget()->rect().translated(-offset);
  }
  return shown;
}

// The body's fill and outline from left to right (clip coordinates). Its
// rounded ends are paths; the stretch between them is filled and lined with
// plain rectangles, which the raster engine fills antialiased far faster than a
// long path. The two meet on a whole pixel of the row, so no seam shows.
void paintBody(QPainter& painter, double clipLeft, double clipW, double clipH, double left, double right,
               const QColor& fill, QPen pen) {
  constexpr double r = 3;
  // Both caps end on a whole pixel of the row, at least one point past the rounding. With clipLeft
  // 10.3 and clipW 100, capLeft is ceil(14.3) - 10.3 = 4.7, pixel 15 of the row, and capRight is
  // floor(106.3) - 10.3 = 95.7, pixel 106.
  const double capLeft = std::ceil(clipLeft + r + 1) - clipLeft;
  const double capRight = std::floor(clipLeft + clipW - r - 1) - clipLeft;
  if (capRight - capLeft < 2) {  // a short clip: one path
    QPainterPath body;
    body.addRoundedRect(QRectF(left, 0, right - left, clipH), r, r);
    painter.fillPath(body, fill);
    painter.strokePath(body, pen);
    return;
  }
  const double a = std::max(left, capLeft), b = std::min(right, capRight);
  if (b > a) {
    const double w = pen.widthF();
    painter.fillRect(QRectF(a, 0, b - a, clipH), fill);
    painter.fillRect(QRectF(a, -w / 2, b - a, w), pen.color());
    painter.fillRect(QRectF(a, clipH - w / 2, b - a, w), pen.color());
  }
  // The default square cap would run half a pen width past the seam and darken it, as the
  // translucent pen would lie over the middle's lines there.
  pen.setCapStyle(Qt::FlatCap);
  // Fills the closed shape but strokes the open one: a stroke along the closing edge would draw a
  // vertical line at the seam.
  const auto end = [&](const QPainterPath& path) {
    QPainterPath closed = path;
    closed.closeSubpath();
    painter.fillPath(closed, fill);
    painter.strokePath(path, pen);
  };
  if (left < capLeft) {
    QPainterPath path(QPointF(capLeft, 0));
    path.lineTo(r, 0);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 90, 90);
    path.lineTo(0, clipH - r);
    path.arcTo(QRectF(0, clipH - 2 * r, 2 * r, 2 * r), 180, 90);
    path.lineTo(capLeft, clipH);
    end(path);
  }
  if (right > capRight) {
    QPainterPath path(QPointF(capRight, 0));
    path.lineTo(clipW - r, 0);
    path.arcTo(QRectF(clipW - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    path.lineTo(clipW, clipH - r);
    path.arcTo(QRectF(clipW - 2 * r, clipH - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(capRight, clipH);
    end(path);
  }
}

}  // namespace

TimelineClipRow::TimelineClipRow(TimelinePanelModel& model, std::string trackId, QWidget* parent)
    : QWidget(parent), model_(model), trackId_(std::move(trackId)) {
  setMouseTracking(true);  // the resize cursor over the handles
  // Peaks may be refilled in place; every change of the tracks drops the reduced waveform and the picture.
  connect(&model_.edit(), &EditProject::tracksChanged, this, [this] {
    wave_.clear();
    picture_.clear();
  });
}

// The pointer leads into the project's own list, so it holds only until the tracks change; look it
// up again after an edit instead of keeping it.
const EditTrack* TimelineClipRow::track() const {
  const std::optional<size_t> index = model_.edit().trackIndex(trackId_);
  return index ? &model_.edit().tracks()[*index] : nullptr;
}

QRectF TimelineClipRow::clipRect() const {
  const EditTrack* t = track();
  if (!t) return {};
  const TimelineDragState& drag = model_.drag;
  // A moved clip takes its start from the drag state, as the project gets it only at the release.
  // A trim is written at every step, so just its length comes from the drag.
  const double start = drag.dragClipID == trackId_ ? drag.dragClipOffset : t->startOffset;
  const double length = drag.dragTrim == trackId_ ? drag.dragTrimLen : timeline::visibleLength(*t);
  const double pxPerSec = model_.pxPerSec();
  return {timeline::timeToX(start, pxPerSec), 0, timeline::clipWidth(length, pxPerSec),
          timeline::trackRowHeight(model_.laneH()) - 1};
}

// Gives none solely for a missing track. Handles count on a selected and unlocked clip, as
// paintClip draws them. A fade square reaches 8 points left of its fade's end and 3 above the
// clip, so a hit may lie outside the clip's rectangle.
TimelineClipRow::Part TimelineClipRow::partAt(QPointF at) const {
  const EditTrack* t = track();
  if (!t) return Part::none;
  const QRectF clip = clipRect();
  const QPointF local = at - clip.topLeft();
  if (model_.edit().selectedID() == trackId_ && !t->locked) {
    const double pxPerSec = model_.pxPerSec();
    // The order settles overlaps: fade-out wins where both fade squares meet, as on a very short
    // clip, and a fade square wins over a trim handle beneath it.
    if (fadeHitSquare(fadeOutX(*t, pxPerSec, clip.width())).contains(local)) return Part::fadeOut;
    if (fadeHitSquare(fadeInX(*t, pxPerSec, clip.width())).contains(local)) return Part::fadeIn;
    const double inset = timeline::kTrimHandleInset, handleH = clip.height() - 2 * inset;
    if (QRectF(0, inset, timeline::kTrimHandleW, handleH).contains(local)) return Part::trimStart;
    if (QRectF(clip.width() - timeline::kTrimHandleW, inset, timeline::kTrimHandleW, handleH).contains(local))
      return Part::trimEnd;
  }
  return clip.contains(at) ? Part::body : Part::background;
}

void TimelineClipRow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The picture covers the row's part on screen (and what this paint asks for).
  const QRect area = (shownPart(*this) | event->rect()) & rect();
  const ClipPictureKey key = pictureKey();
  for (const QRect& exposed : event->region())
    picture_.paint(painter, exposed, area, key, [this](QPainter& p, QRect drawn) { paintRow(p, drawn); });
}

void TimelineClipRow::paintRow(QPainter& painter, QRect area) {
  painter.fillRect(area, withOpacity(Qt::white, 0.015));
  if (const EditTrack* t = track()) {
    const QRectF clip = clipRect();
    // The outline and the antialiased edges reach a point beyond the rectangle.
    if (clip.right() + 2 >= area.left() && clip.left() - 2 <= area.right() + 1) paintClip(painter, *t, clip, area);
  }
  painter.fillRect(QRectF(0, height() - 1, width(), 1) & QRectF(area), themeColor(QStringLiteral("line")));
}

// Must cover everything that paintRow and paintClip read: a value drawn but left out here would
// keep its old look until another field changes or tracksChanged clears the picture.
ClipPictureKey TimelineClipRow::pictureKey() const {
  ClipPictureKey key;
  key.rowSize = size();
  key.pixelRatio = devicePixelRatioF();
  key.font = font().key();
  key.pxPerSec = model_.pxPerSec();
  key.rowH = timeline::trackRowHeight(model_.laneH());
  key.line = themeColor(QStringLiteral("line")).rgba();
  key.accent = themeColor(QStringLiteral("accent2")).rgba();
  if (const EditTrack* t = track()) {
    key.clip = clipRect();
    key.selected = model_.edit().selectedID() == trackId_;
    key.moving = model_.drag.dragClipID == trackId_;
    key.locked = t->locked;
    // Address and count only, so comparing keys stays cheap; new values in the same memory go
    // unnoticed here and rely on the clearing connected in the constructor.
    key.peaks = t->peaks.data();
    key.peakCount = t->peaks.size();
    key.duration = t->duration, key.trimStart = t->trimStart, key.trimEnd = t->trimEnd;
    key.fadeIn = t->fadeIn, key.fadeOut = t->fadeOut;
    key.fadeInCurve = t->fadeInCurve, key.fadeOutCurve = t->fadeOutCurve;
    key.label = clipLabel(*t);
    key.colour = clipColour(*t).rgba();
  }
  return key;
}

// Draws only what reaches area: a clip may be far wider than the part of the
// row on screen.
void TimelineClipRow::paintClip(QPainter& painter, const EditTrack& track, QRectF clip, QRect area) {
  const bool selected = model_.edit().selectedID() == trackId_;
  const double pxPerSec = model_.pxPerSec();
  const double clipW = clip.width(), clipH = clip.height();
  // The drawn columns in clip coordinates, with a point to spare for antialiased edges.
  const QRectF shown = QRectF(area).translated(-clip.topLeft()).adjusted(-2, 0, 2, 0);
  const auto reaches = [&](double left, double right) { return right >= shown.left() && left <= shown.right(); };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QTransform rowTransform = painter.transform();
  painter.translate(clip.topLeft());
  if (model_.drag.dragClipID == trackId_) painter.setOpacity(0.75);
  // Of a long clip only the shown stretch, cut beyond the drawn columns.
  const double bodyLeft = shown.left() - 4 > 0 ? shown.left() - 4 : 0;
  // For a clip starting at -500 and an area 800 wide from 0, shown spans 498 to 1302, so the body
  // runs from 494 to 1306 or the clip's end.
  const double bodyRight = shown.right() + 4 < clipW ? shown.right() + 4 : clipW;
  QColor fill = clipColour(track);
  fill.setAlphaF(fill.alphaF() * (selected ? 1.0 : 0.82));
  paintBody(painter, clip.left(), clipW, clipH, bodyLeft, bodyRight, fill,
            selected ? QPen(withOpacity(Qt::white, 0.9), 1.5) : QPen(withOpacity(Qt::black, 0.55), 1));

  const timeline::Waveform& wave = wave_.waveform(track, pxPerSec, timeline::trackRowHeight(model_.laneH()), clip.left());
  if (!wave.points.empty()) {
    // Only columns within both the area and the wave become an image. The end is exclusive, hence
    // right() + 1; with the clip at 10.3 and the last point at 100.2 it is ceil(110.5) + 1 = 112,
    // so column 111 is the last.
    const int from = std::max(area.left(), static_cast<int>(std::floor(clip.left() + wave.points.front()[0])));
    const int to = std::min(area.right() + 1, static_cast<int>(std::ceil(clip.left() + wave.points.back()[0])) + 1);
    if (to > from) {
      // Drops the shift to the clip so the image lands on whole points of the row; the translate
      // below brings the shift back for the shading and the label.
      painter.setTransform(rowTransform);
      painter.drawImage(QPoint(from, static_cast<int>(clip.top())),
                        timeline::waveformImage(wave, clip.left(), from, to - from, static_cast<int>(std::ceil(clipH)),
                                                selected ? 0.95 : 0.85));
      painter.translate(clip.topLeft());
    }
  }
  // The fade shading is cut to the body's rounded outline; the curves and the
  // label lie within its rectangle.
  const double wIn = std::min(track.fadeIn * pxPerSec, clipW), wOut = std::min(track.fadeOut * pxPerSec, clipW);
  const bool fadeInShown = wIn > 0 && reaches(0, wIn), fadeOutShown = wOut > 0 && reaches(clipW - wOut, clipW);
  if (fadeInShown || fadeOutShown) {
    const auto curve = [&](bool isOut, double w) {
      QPolygonF line;
      const TALVENFadeCurve shape = fadeCurveNamed(isOut ? track.fadeOutCurve : track.fadeInCurve);
      for (const auto& [x, y] : timeline::fadeCurvePoints(shape, isOut, w, clipW, clipH)) line << QPointF(x, y);
      return line;
    };
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, clipW, clipH), 3, 3);
    const auto shade = [&](const QPolygonF& polygon) {
      QPainterPath path;
      path.addPolygon(polygon);
      painter.fillPath(path.intersected(outline), withOpacity(Qt::black, 0.4));
    };
    // The polygon runs along the top edge and the curve, so what lies above the curve is darkened.
    // Fade-out needs no flip here, as fadeCurvePoints already mirrors its heights.
    if (fadeInShown) shade(QPolygonF{QPointF(0, 0)} << curve(false, wIn) << QPointF(wIn, 0));
    if (fadeOutShown) shade(QPolygonF{QPointF(clipW - wOut, 0)} << curve(true, wOut) << QPointF(clipW, 0));
    painter.setPen(QPen(withOpacity(Qt::white, 0.9), 1));
    painter.setBrush(Qt::NoBrush);
    if (fadeInShown) painter.drawPolyline(curve(false, wIn));
    if (fadeOutShown) painter.drawPolyline(curve(true, wOut));
  }

  QFont font = painter.font();
  font.setPointSizeF(9);
  font.setWeight(QFont::Medium);
  const QRectF labelBox(4, 1, std::max(clipW - 8, 0.0), clipH - 1);
  const QFontMetricsF metrics(font);
  const QString label = metrics.elidedText(clipLabel(track), Qt::ElideRight, labelBox.width());
  if (reaches(labelBox.left() - 1, labelBox.left() + metrics.horizontalAdvance(label) + 1)) {
    painter.setFont(font);
    painter.setPen(withOpacity(Qt::black, 0.7));  // the shadow: a blur of radius 1 as a one-point halo
    for (const QPointF& by : {QPointF(-0.5, 0), QPointF(0.5, 0), QPointF(0, -0.5), QPointF(0, 0.5)})
      painter.drawText(labelBox.translated(by), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    painter.setPen(withOpacity(Qt::white, 0.95));
    painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
  }

  // Same condition and geometry as partAt, so change both together. The fade handles are drawn 4
  // points smaller on each side than the squares that catch the pointer.
  if (selected && !track.locked) {
    const QColor accent = themeColor(QStringLiteral("accent2"));
    const double inset = timeline::kTrimHandleInset, handleH = clipH - 2 * inset;
    painter.fillRect(QRectF(0, inset, timeline::kTrimHandleW, handleH), withOpacity(accent, 0.9));
    painter.fillRect(QRectF(clipW - timeline::kTrimHandleW, inset, timeline::kTrimHandleW, handleH),
                     withOpacity(accent, 0.9));
    painter.setPen(QPen(withOpacity(Qt::black, 0.6), 0.5));
    painter.setBrush(accent);
    for (const double x : {fadeInX(track, pxPerSec, clipW), fadeOutX(track, pxPerSec, clipW)})
      painter.drawRoundedRect(fadeHitSquare(x).adjusted(4, 4, -4, -4), 2, 2);
  }
  painter.restore();
}

// A plain press only records where the gesture starts; selecting waits for the release, when it is
// known whether a drag came of it. The position is global, so travel does not depend on where the
// row lies.
void TimelineClipRow::mousePressEvent(QMouseEvent* event) {
  pressed_ = partAt(event->position());
  pressGlobal_ = event->globalPosition();
  dragging_ = false;
  const bool secondary = event->button() == Qt::RightButton ||
                         (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier));
  // On the background a right press ends as no gesture, while a left press with the Control
  // modifier stays an ordinary background press. On the clip, pressed_ is reset so that the next
  // move or release neither drags nor selects.
  if (secondary && pressed_ != Part::none && pressed_ != Part::background) {
    pressed_ = Part::none;
    model_.selectTrack(trackId_);
    openMenu(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) pressed_ = Part::none;
  event->accept();
}

void TimelineClipRow::mouseMoveEvent(QMouseEvent* event) {
  // Without a drag, moves only choose the cursor. The button test also covers a release that never
  // reached the row, when pressed_ may still be set.
  if (pressed_ == Part::none || pressed_ == Part::background || !(event->buttons() & Qt::LeftButton)) {
    const Part over = partAt(event->position());
    const bool resize = over == Part::trimStart || over == Part::trimEnd || over == Part::fadeIn || over == Part::fadeOut;
    setCursor(resize ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  const QPointF travel = event->globalPosition() - pressGlobal_;
  const double slop = pressed_ == Part::body ? timeline::kMoveSlop : timeline::kTrimSlop;
  // The distance counts both axes, so 3 across and 4 down makes 5, though only the horizontal
  // travel is used. Once dragging_ is set the slop no longer applies, so the clip can return close
  // to its start.
  if (!dragging_ && std::hypot(travel.x(), travel.y()) < slop) return;
  dragging_ = true;
  dragTo(travel.x());
}

void TimelineClipRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Cleared before the model is called, so nothing triggered from there finds a gesture still
  // open. A finished drag skips the click actions below.
  const Part pressed = std::exchange(pressed_, Part::none);
  if (dragging_) {
    dragging_ = false;
    endDrag();
    return;
  }
  if (pressed == Part::background)
    model_.clearSelection();
  else if (pressed != Part::none)
    model_.selectTrack(trackId_);
}

// Qt sends a double click in place of the second press, so off the fade handles it must start a
// gesture, or a drag begun with it would do nothing. On a handle pressed_ stays none, so no drag
// follows the dialog.
void TimelineClipRow::mouseDoubleClickEvent(QMouseEvent* event) {
  const Part part = partAt(event->position());
  if (event->button() == Qt::LeftButton && (part == Part::fadeIn || part == Part::fadeOut)) {
    if (const EditTrack* t = track()) model_.openClipDialog(*t);
    return;
  }
  mousePressEvent(event);
}

bool TimelineClipRow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const Part part = partAt(help->pos());
    if (part == Part::fadeIn || part == Part::fadeOut)
      QToolTip::showText(help->globalPos(), localized(part == Part::fadeIn ? QStringLiteral("fade_handle_in")
                                                                           : QStringLiteral("fade_handle_out")),
                         this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

// dx is the whole travel since the press, not the step since the last move. Each kind of drag
// stores its starting values on its first step and computes from those, so limits and rounding do
// not add up. The track is not read again after an edit.
void TimelineClipRow::dragTo(double dx) {
  const EditTrack* found = track();
  if (!found) return;
  const EditTrack& t = *found;
  TimelineDragState& drag = model_.drag;
  EditProject& edit = model_.edit();
  const double pxPerSec = model_.pxPerSec();
  switch (pressed_) {
    case Part::body:
      if (t.locked) return;
      if (drag.dragClipID != trackId_) {
        drag.dragClipID = trackId_;
        drag.dragClipStart = t.startOffset;
        model_.selectTrack(trackId_);
      }
      drag.dragClipOffset = timeline::movedStart(drag.dragClipStart, dx, pxPerSec, edit.fps());
      showTimeLabel();
      update();
      return;
    case Part::trimStart:
    case Part::trimEnd: {
      if (drag.dragTrim != trackId_) {
        drag.dragTrim = trackId_;
        // Taken before the first trimClip or setClipEnd, while the track still has its values from
        // the press; trimStartStep and trimEndStep expect this order.
        drag.dragTrimBase = {t.trimStart, t.startOffset, timeline::visibleLength(t)};
      }
      const std::string id = trackId_;
      if (pressed_ == Part::trimStart) {
        const timeline::TrimStep step = timeline::trimStartStep(drag.dragTrimBase, dx, pxPerSec);
        // Set before the edit, so that clipRect already gives the new length if it is asked while
        // the change is announced.
        drag.dragTrimLen = step.shownLength;
        edit.trimClip(id, step.value1, step.value2);
      } else {
        const timeline::TrimStep step = timeline::trimEndStep(drag.dragTrimBase, dx, pxPerSec, t.duration);
        drag.dragTrimLen = step.shownLength;
        edit.setClipEnd(id, step.value1);
      }
      return;
    }
    case Part::fadeIn:
    case Part::fadeOut: {
      const bool isOut = pressed_ == Part::fadeOut;
      // The end is part of the key, so a drag of the other fade on the same track takes a fresh
      // base length.
      const std::string key = trackId_ + (isOut ? ":out" : ":in");
      if (drag.dragFade != key) {
        drag.dragFade = key;
        drag.dragFadeBase = isOut ? t.fadeOut : t.fadeIn;
      }
      const double length = timeline::draggedFade(drag.dragFadeBase, dx, pxPerSec, isOut, timeline::visibleLength(t));
      edit.setClipFade(std::string(trackId_), isOut, length);
      return;
    }
    default:
      return;
  }
}

void TimelineClipRow::endDrag() {
  TimelineDragState& drag = model_.drag;
  if (drag.dragClipID == trackId_) {
    // The start is read out and the drag closed before the project is written; from then on
    // clipRect follows the track, not the drag.
    const double start = drag.dragClipOffset;
    drag.dragClipID.reset();
    if (timeLabel_) timeLabel_->hide();
    model_.edit().setClipStart(std::string(trackId_), true, start);
  }
  if (drag.dragTrim == trackId_) drag.dragTrim.reset();
  // The colon keeps ids apart that begin alike: row "a1" must not end a drag keyed "a10:in".
  if (drag.dragFade && drag.dragFade->starts_with(trackId_ + ":")) drag.dragFade.reset();
  update();
}

// Needs the row to have a parent: the label is the parent's child so that it can stand 18 points
// above the clip, where the row itself would cut it off.
void TimelineClipRow::showTimeLabel() {
  if (!timeLabel_) {
    timeLabel_ = new QLabel(parentWidget());
    timeLabel_->setObjectName(QStringLiteral("clipTimeLabel"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10);
    font.setWeight(QFont::DemiBold);
    timeLabel_->setFont(font);
    timeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  timeLabel_->setStyleSheet(QStringLiteral("QLabel { color: black; background: %1; border-radius: 4px; "
                                           "padding: 2px 5px; }")
                                .arg(themeColor(QStringLiteral("accent2")).name()));
  timeLabel_->setText(
      QString::fromStdString(formatTimecode(true, model_.drag.dragClipOffset, model_.edit().fps())));
  timeLabel_->adjustSize();
  const QPointF at = mapTo(parentWidget(), clipRect().topLeft() + QPointF(4, -18));
  timeLabel_->move(at.toPoint());
  timeLabel_->show();
  timeLabel_->raise();
}

void TimelineClipRow::openMenu(QPoint globalPos) {
  const EditTrack* t = track();
  if (!t) return;
  // The menu deletes itself when closed and popup returns at once, so menu_ is a QPointer that
  // falls back to null. An earlier menu is closed first.
  if (menu_) menu_->close();
  menu_ = buildClipContextMenu(model_, *t, this);
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  menu_->popup(globalPos);
}
