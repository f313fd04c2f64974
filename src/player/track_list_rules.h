#pragma once
// The play tab's track list as plain values: the kind badge of a row, the
// files a drop adds, a row's title, and where the pieces of a row sit (points,
// from the row's top left), which the painting and the clicks share.
// Any thread.
#include "player/player_item_kind.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tracklist {

inline constexpr double kRowHeight = 48;  // 34-point cover + 7 above and below
inline constexpr double kPadX = 16;
inline constexpr double kPadY = 7;
inline constexpr double kSpacing = 10;
inline constexpr double kCoverSide = 34;
inline constexpr double kCoverRadius = 4;
inline constexpr double kPositionWidth = 14;
inline constexpr double kDurationWidth = 44;
inline constexpr double kRemoveGap = 4;   // between the duration and the remove button
inline constexpr int kRemoveGlyph = 10;
inline constexpr double kBadgePadX = 6;
inline constexpr double kBadgePadY = 2;
inline constexpr double kBadgeRadius = 4;
inline constexpr double kDropBarHeight = 2;

}  // namespace tracklist

// The badge of a kind: its text and the theme role of its colour; an empty
// role is the system grey.
struct TrackBadge {
  QString text;
  QString role;
  bool operator==(const TrackBadge&) const = default;
};
TrackBadge trackBadge(PlayerItemKind kind, const QString& path);

// The fifteen extensions (lower case) of the files the player takes from a drop.
const QStringList& droppableExtensions();
// A dropped file joins the queue when its extension, in lower case, is one of them.
bool isDroppableFile(const QString& path);

// The title of queue entry index: its stored title while the titles reach
// that far, else the file name without its extension.
QString trackTitle(int64_t index, const QString& path);

// The pieces of one row of this width whose badge is badgeWidth wide.
struct TrackRowGeometry {
  QRectF cover, position, title, badge, duration, remove;
};
TrackRowGeometry trackRowGeometry(double width, double badgeWidth);
