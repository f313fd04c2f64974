/*
 * Paints a track's row and answers for the tooltip on its warning sign. The track is read through
 * the filter model and the selection and speakers from the project and rig at each call, so
 * nothing here can go stale, but a change shows only once the view repaints. Painting and tooltip
 * share the same warning test and rectangle, which keeps the sensitive area on the sign. The lower
 * part of the row is only reserved, for the switches the list places there.
 */
#include "mainwindow/track_row_delegate.h"

#include "app/colors.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "engine/speaker_rig.h"
#include "mainwindow/main_symbols.h"
#include "mainwindow/track_list_model.h"
#include "mainwindow/track_query.h"
#include "project/bed_label.h"
#include "project/edit_project.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

constexpr int kWarningSize = 12;

QColor rowWhite(qreal opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

bool isStageOrBed(const EditTrack& track) { return track.type == "stage" || track.type == "bed"; }

}  // namespace

TrackRowDelegate::TrackRowDelegate(EditProject& edit, SpeakerRig& rig, const TrackFilterModel& rows,
                                   int switchesHeight, QObject* parent)
    : QStyledItemDelegate(parent), edit_(edit), rig_(rig), rows_(rows), switchesHeight_(switchesHeight) {}

QRect TrackRowDelegate::rowRect(const QRect& item) { return item.adjusted(kInset, 0, -kInset, 0); }

// right() is the last column inside the rectangle, hence the + 1. For an item at 0, 0 and 300 wide
// the row spans columns 12 to 287 and the sign starts at 268, leaving 8 free columns after it; its
// top is 8 + (32 - 12) / 2 = 18.
QRect TrackRowDelegate::warningRect(const QRect& item) {
  const QRect row = rowRect(item);
  return {row.right() - kMargin - kWarningSize + 1, row.top() + kMargin + (kHeadHeight - kWarningSize) / 2,
          kWarningSize, kWarningSize};
}

bool TrackRowDelegate::showsWarning(const QModelIndex& index) const {
  return bedTrackLacksSpeaker(rows_.track(index), rig_.speakers());
}

// The height is 8 + 32 + 7 + 8 = 55 plus the switches, so switches 20 high make a row of 75. It
// must stay the same for all rows, because the list is set to uniform item sizes.
QSize TrackRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kMargin + kHeadHeight + kLineGap + switchesHeight_ + kMargin};
}

void TrackRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const EditTrack& track = rows_.track(index);
  const QRect row = rowRect(option.rect);
  // The list paints its rows with one painter, so pen, brush, font and hints are put back at the
  // end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const bool selected = edit_.selectedID() == track.id;
  const QColor accent = themeColor(QStringLiteral("accent2"));
  QPainterPath background;
  // Half a point in on each side, so that the outline of width 1, which is centred on the path,
  // stays inside the row and falls on whole pixels at a scale of 1.
  background.addRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  painter->fillPath(background, selected ? withOpacity(accent, 0.15) : rowWhite(0.03));
  if (selected) painter->strokePath(background, QPen(withOpacity(accent, 0.6), 1));

  // The badge: "St" on white for the stage and beds, else the number on the object's colour.
  const QRect head(row.left() + kMargin, row.top() + kMargin, row.width() - 2 * kMargin, kHeadHeight);
  const QRect badge(head.left(), head.top() + (kHeadHeight - kBadge) / 2, kBadge, kBadge);
  // The look for the stage and beds; an object replaces all three values below.
  QColor badgeFill = rowWhite(0.12), badgeText = rowWhite(0.8);
  QString badgeLabel = QStringLiteral("St");
  if (!isStageOrBed(track)) {
    badgeFill = objectColor(QString::fromStdString(track.id), static_cast<int>(track.number));
    // Object colours vary, so the text colour is derived from the fill to stay readable.
    badgeText = contrastTextColor(badgeFill);
    badgeLabel = QString::number(track.number);
  }
  painter->setPen(Qt::NoPen);
  painter->setBrush(badgeFill);
  painter->drawEllipse(badge);
  painter->setPen(badgeText);
  painter->setFont(monospacedFont(12, QFont::Bold));
  painter->drawText(badge, Qt::AlignCenter, badgeLabel);

  const bool warn = showsWarning(index);
  const int textLeft = badge.right() + 1 + 10;
  // The name and caption give way to the sign. In an item 300 wide the text starts at 20 + 22 + 10
  // = 52 and ends at 258 with the sign, 10 before its left edge, or at 279 without it.
  const int textRight = warn ? warningRect(option.rect).left() - 10 : head.right();
  const QFont nameFont = pointFont(13, QFont::Medium), captionFont = monospacedFont(10);
  const int nameHeight = QFontMetrics(nameFont).height(), captionHeight = QFontMetrics(captionFont).height();
  // Centres the name, a gap of 1 and the caption as one block in the head line. Heights of 16 and
  // 12 leave 32 - 16 - 1 - 12 = 3, so the block starts 1 below the head's top.
  const int top = head.top() + (kHeadHeight - nameHeight - 1 - captionHeight) / 2;
  const QRect nameRect(textLeft, top, textRight - textLeft, nameHeight);
  painter->setFont(nameFont);
  painter->setPen(rowWhite(0.9));
  painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(QString::fromStdString(track.name), Qt::ElideRight,
                                                      nameRect.width()));
  painter->setFont(captionFont);
  painter->setPen(rowWhite(0.35));
  // bottom() is the name's last line of pixels, so + 2 leaves the gap of 1 counted above.
  painter->drawText(QRect(textLeft, nameRect.bottom() + 2, nameRect.width(), captionHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, trackTypeCaption(track));
  if (warn) {
    const QRect symbol = warningRect(option.rect);
    // Asks for the symbol at the device's pixel ratio, so it is sharp on dense screens.
    painter->drawPixmap(symbol, mainSymbol(QStringLiteral("exclamationmark.triangle.fill"), kWarningSize,
                                           QColor(255, 149, 0), painter->device()->devicePixelRatioF()));
  }
  painter->restore();
}

bool TrackRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
  if (event->type() == QEvent::ToolTip && index.isValid() && showsWarning(index) &&
      warningRect(option.rect).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), localized(QStringLiteral("bed_no_speaker")), view);
    return true;
  }
  // Elsewhere in the row a tip still showing is taken down. Returning true ends the event here, so
  // the base class shows no tip of its own.
  QToolTip::hideText();
  return true;
}
