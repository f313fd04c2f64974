/*
 * Answers each folder question by asking Qt afresh, so nothing is cached between calls.
 */
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platformfolders {

QStringList applicationSupportFolders() {
  return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
}

QStringList cachesFolders() {
  return QStandardPaths::standardLocations(QStandardPaths::GenericCacheLocation);
}

QString temporaryFolder() {
  QString path = QDir::tempPath();
  // A path that already ends in a slash, such as the root, must not get a second one.
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

QString musicFolder() {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // Qt returns an empty string when it cannot determine the location.
  return music.isEmpty() ? QDir::homePath() + QStringLiteral("/Music") : music;
}

}  // namespace platformfolders
