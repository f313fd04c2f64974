/*
 * Builds up to three text lines from the file's length and size, its cached format and its origin
 * text, leaving out whatever is unknown.
 */
#include "player/file_info_lines.h"

#include "core/player_cache_size.h"
#include "core/shared_routines.h"
#include "player/audio_peek.h"

#include <QFileInfo>

namespace {

const QString kJoin = QStringLiteral(" \u00B7 ");

}  // namespace

QStringList fileInfoLines(const QString& path, double duration_s) {
  QStringList parts;
  if (duration_s > 0) parts << QString::fromStdString(formatPaddedMinutesSeconds(duration_s));
  const QFileInfo file(path);
  // A path that no longer exists shows no size rather than a size of zero.
  if (file.exists()) parts << playerCacheSizeText(file.size());
  QStringList lines;
  // A line without parts is dropped, never shown blank, so callers must accept a shorter or empty
  // list.
  if (!parts.isEmpty()) lines << parts.join(kJoin);
  if (const auto peek = cachedAudioPeek(path.toStdString())) {
    QStringList sub;
    // Whole kilohertz: 44100 shows as 44.
    if (peek->sampleRate >= 1) sub << QStringLiteral("%1 kHz").arg(peek->sampleRate / 1000);
    if (peek->bitDepth > 0) sub << QStringLiteral("%1 bit").arg(peek->bitDepth);
    if (!sub.isEmpty()) lines << sub.join(kJoin);
    if (!peek->originator.empty())
      lines << QString::fromStdString(peek->originator);
    else if (!peek->descr.empty())
      lines << QString::fromStdString(peek->descr);
  }
  return lines;
}
