/*
 * Finds the library's folders and turns stored references into paths. A root is resolved first
 * through its bookmark, whose result is cached with one counted start of access, and otherwise
 * through its plain path. A reference is then split into root name and relative path, and the
 * relative path is joined to the folder under rules that keep it inside. The reverse direction,
 * from a file to its relative path, resolves links on both sides before comparing.
 */
#include "player/music_library.h"

#include "core/bookmark.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// Absolute with "." and ".." resolved and no doubled or trailing slash; links are left as they are.
QString standardised(const QString& path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); }

// The standardised path with every link resolved, also where its tail does not
// exist (yet): the longest existing part is resolved and the rest kept.
QString linksResolved(const QString& path) {
  // The canonical path is empty for anything that does not exist, so components move from head to
  // tail until it is found. If /music/link leads to /data, then /music/link/new.wav loses new.wav,
  // resolves to /data and comes back as /data/new.wav.
  QString head = standardised(path);
  QString tail;
  while (true) {
    const QString canonical = QFileInfo(head).canonicalFilePath();
    if (!canonical.isEmpty()) return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + tail);
    const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
    // No part below the root exists, so there is no link to resolve.
    if (slash <= 0) return standardised(path);
    const QString last = head.mid(slash + 1);
    tail = tail.isEmpty() ? last : last + QLatin1Char('/') + tail;
    head.truncate(slash);
  }
}

// The components of an absolute path, the first being "/".
QStringList components(const QString& path) {
  QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // The root counts as a component, so "/m/a" gives "/", "m", "a", and the root folder itself
  // still has one to compare.
  parts.prepend(QStringLiteral("/"));
  return parts;
}

// Linux has no sandbox: starting access records the start, and is refused for
// a path this process cannot read, as a sandbox would refuse it.
bool startAccess(TALVENScopedAccess& cache, const QString& path) {
  if (!QFileInfo(path).isReadable()) return false;
  ++cache.starts;
  return true;
}

void stopAccess(TALVENScopedAccess& cache) { ++cache.stops; }

}  // namespace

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

std::optional<QString> resolveTracksFolder(const QString& rootPath, const std::optional<QString>& bookmark,
                                           const QString& cacheKey) {
  if (rootPath.isEmpty() || rootPath == QStringLiteral("library")) {
    // The result is not checked: the tracks path is returned even when the folder could not be
    // made.
    ensureMusicLibraryFolders();
    return musicLibraryRoot() + QStringLiteral("/tracks");
  }
  // A bookmark that does not resolve is no failure yet, as the plain path below is tried next.
  if (bookmark && !bookmark->isEmpty())
    if (std::optional<QString> resolved = resolveScopedBookmark(cacheKey, *bookmark)) return resolved;
  QString path = rootPath;
  // Just the first character is replaced, and "~name/x" is left as an ordinary path.
  if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/"))) path.replace(0, 1, QDir::homePath());
  if (!QFileInfo::exists(path)) return std::nullopt;
  return path;
}

TALVENScopedAccess& scopedBookmarkCache() {
  static TALVENScopedAccess cache;
  return cache;
}

std::optional<QString> resolveScopedBookmark(const QString& key, const QString& bookmark) {
  return resolveScopedBookmarkIn(scopedBookmarkCache(), key, bookmark);
}

std::optional<QString> resolveScopedBookmarkIn(TALVENScopedAccess& cache, const QString& key, const QString& bookmark) {
  // A hit returns without looking at the bookmark and starts no second access. A new bookmark
  // under the same key therefore takes effect once the key has been released.
  if (const auto hit = cache.paths.find(key); hit != cache.paths.end()) return hit->second;
  const std::optional<QString> path = resolveBookmark(bookmark);
  // The entry is made after access has started, so a failure leaves both the cache and the
  // counters as they were.
  if (!path || !startAccess(cache, *path)) return std::nullopt;
  cache.paths.emplace(key, *path);
  return path;
}

void releaseScopedAccess(const QString& prefix) {
  TALVENScopedAccess& cache = scopedBookmarkCache();
  // The slash keeps "set1" from also releasing "set10/main".
  const QString head = prefix + QLatin1Char('/');
  for (auto it = cache.paths.begin(); it != cache.paths.end();) {
    if (it->first.startsWith(head)) {
      stopAccess(cache);
      // Erasing from a map invalidates the erased iterator, so the loop goes on from the one
      // returned.
      it = cache.paths.erase(it);
    } else {
      ++it;
    }
  }
}

void releaseAllScopedAccess() {
  TALVENScopedAccess& cache = scopedBookmarkCache();
  // One stop per entry, matching the one start each entry stands for.
  for (std::size_t i = 0; i < cache.paths.size(); ++i) stopAccess(cache);
  cache.paths.clear();
}

QString sanitizedFileName(const QString& displayName) {
  QString name = displayName;
  for (const QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'}) name.replace(c, QLatin1Char('_'));
  // Trimming comes before the test for empty, so a name of nothing but blanks becomes "setlist",
  // while "?" has already become "_" and is kept.
  name = name.trimmed();
  if (name.isEmpty()) return QStringLiteral("setlist");
  // Cut after the 80th grapheme cluster: a flag or an accented letter made of
  // several code points counts as one character, and is never cut in two.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  int count = 0;
  // The finder starts at 0, so each step returns the end of a cluster; the 80th one is the cut,
  // and a shorter name runs out of boundaries first.
  for (qsizetype at = graphemes.toNextBoundary(); at != -1; at = graphemes.toNextBoundary())
    if (++count == 80) return name.left(at);
  return name;
}

std::pair<QString, QString> splitSetItemRef(const QString& ref) {
  const qsizetype colon = ref.indexOf(QLatin1Char(':'));
  // "main:a/b.wav" gives "main" and "a/b.wav". ":x" and "x:" stay whole, and any later colon
  // belongs to the path.
  if (colon > 0 && colon < ref.size() - 1) return {ref.left(colon), ref.mid(colon + 1)};
  return {QString(), ref};
}

std::optional<QString> childURLInFolder(const QString& folder, const QString& relativePath) {
  if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/')) || relativePath.contains(QLatin1Char('\\')))
    return std::nullopt;
  // Checked piece by piece before standardising, which would fold "a/../b" into "b" and hide the
  // step up. A name such as "..a" is allowed.
  for (const QString& piece : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (piece == QStringLiteral(".") || piece == QStringLiteral("..")) return std::nullopt;
  const QString child = standardised(folder + QLatin1Char('/') + relativePath);
  QString base = standardised(folder);
  // With the slash, "/music/setB" does not pass as lying in "/music/set". The root already ends in
  // one.
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  if (!child.startsWith(base)) return std::nullopt;
  return child;
}

std::optional<QString> relativePathInFolder(const QString& file, const QString& folder) {
  const QStringList fileParts = components(linksResolved(file));
  const QStringList folderParts = components(linksResolved(folder));
  // An equal count can at best be the folder itself, which has no relative path.
  if (folderParts.size() >= fileParts.size()) return std::nullopt;
  for (qsizetype i = 0; i < folderParts.size(); ++i)
    if (fileParts[i] != folderParts[i]) return std::nullopt;
  // For /m/a/b.wav in /m the two folder components "/" and "m" are dropped, leaving "a/b.wav".
  return fileParts.mid(folderParts.size()).join(QLatin1Char('/'));
}
