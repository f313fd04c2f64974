/*
 * Works out what a track row shows and where its parts sit. The results follow from the arguments
 * alone, except for titles, which come from the global play queue. A row is laid out from both
 * edges inwards, so the title gets the room left between the position and the badge.
 */
#include "player/track_list_rules.h"

#include "core/play_queue.h"

#include <algorithm>

TrackBadge trackBadge(PlayerItemKind kind, const QString& path) {
  // Used only by the kinds whose badge names the file type: a "mov" file of kind mcvideo reads
  // "MOV MC".
  const QString extension = playerItemExtension(path).toUpper();
  switch (kind) {
    case PlayerItemKind::tlv: return {QStringLiteral("TLV"), QStringLiteral("accent")};
    case PlayerItemKind::tlvd: return {QStringLiteral("TLVD"), QStringLiteral("accent")};
    case PlayerItemKind::adm: return {QStringLiteral("ADM"), QStringLiteral("glow")};
    case PlayerItemKind::mc: return {QStringLiteral("MC"), QStringLiteral("glow")};
    case PlayerItemKind::av: return {extension, QStringLiteral("accent2")};
    case PlayerItemKind::video: return {extension, QStringLiteral("glow")};
    case PlayerItemKind::mcvideo: return {extension + QStringLiteral(" MC"), QStringLiteral("glow")};
    case PlayerItemKind::lift: return {QStringLiteral("3D"), QStringLiteral("accent")};
    case PlayerItemKind::unknown: break;
  }
  return {QStringLiteral("?"), QString()};
}

const QStringList& droppableExtensions() {
  static const QStringList extensions = {"tlv", "tlvd", "wav", "aif",  "aiff", "caf", "m4a", "aac",
                                         "mp3", "alac", "flac", "bwf", "mp4",  "mov", "m4v"};
  return extensions;
}

bool isDroppableFile(const QString& path) { return droppableExtensions().contains(playerItemExtension(path)); }

QString trackTitle(int64_t index, const QString& path) {
  return index >= 0 && index < playQueueTitles.size() ? playQueueTitles[static_cast<qsizetype>(index)] : queueTitle(path);
}

TrackRowGeometry trackRowGeometry(double width, double badgeWidth) {
  using namespace tracklist;
  const double contentHeight = kRowHeight - 2 * kPadY;
  const auto band = [&](double x, double w) { return QRectF(x, kPadY, w, contentHeight); };
  TrackRowGeometry g;
  g.cover = QRectF(kPadX, kPadY, kCoverSide, kCoverSide);
  g.position = band(g.cover.right() + kSpacing, kPositionWidth);
  // From the right: the remove button, the duration 4 points before it, the badge.
  const double right = width - kPadX;
  g.remove = band(right - kRemoveGlyph, kRemoveGlyph);
  g.duration = band(g.remove.left() - kRemoveGap - kDurationWidth, kDurationWidth);
  g.badge = band(g.duration.left() - kSpacing - badgeWidth, badgeWidth);
  const double titleLeft = g.position.right() + kSpacing;
  // With a width of 400 and a badge of 30, the title starts at 84 and the badge at 286, which
  // leaves the title 192. In a very narrow row the difference turns negative and is held at 0.
  g.title = band(titleLeft, std::max(0.0, g.badge.left() - kSpacing - titleLeft));
  return g;
}
