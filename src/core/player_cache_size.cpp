#include "core/player_cache_size.h"

#include "core/folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <charconv>

namespace {

constexpr QDir::Filters kEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

QFileInfoList entriesWithPrefix(const QString& prefix) {
  QFileInfoList chosen;
  const QDir root(playerCacheRoot());
  for (const QFileInfo& entry : root.entryInfoList(kEntries, QDir::Name))
    if (entry.fileName().startsWith(prefix)) chosen << entry;
  return chosen;
}

// Regular files only; a link is neither entered nor measured.
int64_t treeBytes(const QFileInfo& entry) {
  if (entry.isSymLink()) return 0;
  if (entry.isFile()) return entry.size();
  if (!entry.isDir()) return 0;
  int64_t total = 0;
  QDirIterator walk(entry.filePath(), kEntries, QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    const QFileInfo file = walk.nextFileInfo();
    if (!file.isSymLink() && file.isFile()) total += file.size();
  }
  return total;
}

}  // namespace

QString playerCacheRoot() { return talvenTempFolder() + QStringLiteral("cache"); }

int64_t playerCacheBytes(const QString& prefix) {
  int64_t total = 0;
  for (const QFileInfo& entry : entriesWithPrefix(prefix)) total += treeBytes(entry);
  return total;
}

void clearPlayerCache(const QString& prefix) {
  for (const QFileInfo& entry : entriesWithPrefix(prefix)) {
    // removeRecursively deletes links inside the tree without entering them.
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.filePath()).removeRecursively();
    else
      QFile::remove(entry.filePath());
  }
}

QString playerCacheSizeText(int64_t bytes) {
  // printf's rounding (half to even on exact ties) with a point in every locale.
  const auto fixed = [](double value, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return QString::fromLatin1(text, end - text);
  };
  const double megabytes = static_cast<double>(bytes) / 1048576.0;
  if (megabytes < 1024.0) return fixed(megabytes, 0) + QStringLiteral(" MB");
  return fixed(megabytes / 1024.0, 1) + QStringLiteral(" GB");
}
