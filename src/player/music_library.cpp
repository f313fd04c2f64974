#include "player/music_library.h"

#include "core/bookmark.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString musicLibraryRoot() {
  const QStringList music = QStandardPaths::standardLocations(QStandardPaths::MusicLocation);
  const QString base = music.isEmpty() ? QDir::homePath() + QStringLiteral("/Music") : music.first();
  return base + QStringLiteral("/talven");
}

bool ensureMusicLibraryFolders() {
  const QString root = musicLibraryRoot();
  for (const QString& folder : {root, root + QStringLiteral("/tracks"), root + QStringLiteral("/playlists")})
    if (!QDir().mkpath(folder)) return false;
  return true;
}

std::optional<QString> resolveTracksFolder(const QString& rootPath, const std::optional<QString>& bookmark) {
  if (rootPath.isEmpty() || rootPath == QStringLiteral("library")) return musicLibraryRoot() + QStringLiteral("/tracks");
  if (bookmark && !bookmark->isEmpty())
    if (std::optional<QString> resolved = resolveBookmark(*bookmark)) return resolved;
  QString path = rootPath;
  if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/"))) path.replace(0, 1, QDir::homePath());
  if (!QFileInfo::exists(path)) return std::nullopt;
  return path;
}
