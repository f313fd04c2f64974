#include "player/file_info_lines.h"

#include "core/player_cache_size.h"
#include "core/shared_routines.h"
#include "player/audio_peek.h"

#include <QFileInfo>

QStringList fileInfoLines(const QString& path, double duration) {
  const QString separator = QStringLiteral(" \u00B7 ");
  QStringList parts;
  if (duration > 0) parts << QString::fromStdString(formatPaddedMinutesSeconds(duration));
  if (const QFileInfo file(path); file.exists()) parts << playerCacheSizeText(file.size());
  QStringList lines;
  if (!parts.isEmpty()) lines << parts.join(separator);
  if (const std::optional<TALVENAudioPeek> peek = cachedAudioPeek(path.toStdString())) {
    QStringList sub;
    if (peek->sampleRate >= 1) sub << QString::number(peek->sampleRate / 1000) + QStringLiteral(" kHz");
    if (peek->bitDepth > 0) sub << QString::number(peek->bitDepth) + QStringLiteral(" bit");
    if (!sub.isEmpty()) lines << sub.join(separator);
    if (!peek->originator.empty())
      lines << QString::fromStdString(peek->originator);
    else if (!peek->descr.empty())
      lines << QString::fromStdString(peek->descr);
  }
  return lines;
}
