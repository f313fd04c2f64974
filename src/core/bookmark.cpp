#include "core/bookmark.h"

#include <QByteArray>
#include <QFileInfo>

std::optional<QString> makeBookmark(const QString& path, QString* error) {
  const QFileInfo info(path);
  if (!info.exists()) {
    if (error) *error = QStringLiteral("The file doesn’t exist.");
    return std::nullopt;
  }
  return QString::fromLatin1(info.absoluteFilePath().toUtf8().toBase64());
}

std::optional<QString> resolveBookmark(const QString& base64) {
  const auto decoded =
      QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || base64.isEmpty()) return std::nullopt;
  const QString path = QString::fromUtf8(*decoded);
  if (!QFileInfo::exists(path)) return std::nullopt;
  return path;
}
