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
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

QString musicFolder() {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  return music.isEmpty() ? QDir::homePath() + QStringLiteral("/Music") : music;
}

bool moveToTrash(const QString& path, QString* error) {
  QFile file(path);
  if (file.moveToTrash()) return true;
  if (error) *error = file.errorString();
  return false;
}

}  // namespace platformfolders
