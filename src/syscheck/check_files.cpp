/*
 * Chooses where the check's files go and what they are called, and asks the file system for its
 * free space, with a failure coming back as an empty optional.
 */
#include "syscheck/check_files.h"

#include "core/folders.h"
#include "platform/folders.h"

#include <QDir>
#include <QUuid>

#include <chrono>
#include <sys/statvfs.h>

std::optional<std::string> systemCheckFolder() {
  const QStringList caches = platformfolders::cachesFolders();
  const QString cache = caches.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : caches.first();
  QDir().mkpath(cache);
  const auto folder = privateFolderIn(cache + QLatin1Char('/'), QStringLiteral("talven-check"));
  if (!folder) return std::nullopt;
  std::string path = folder->toStdString();
  if (path.ends_with('/')) path.pop_back();
  return path;
}

std::optional<uint64_t> folderFreeBytes(const std::string& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts units of f_frsize, not of f_bsize, and leaves out the blocks reserved for
  // root.
  return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

bool roomForCheckFile(const FreeBytesProbe& freeBytes, const std::string& folder, uint64_t bytes) {
  const auto free = freeBytes(folder);
  // An unknown amount counts as no room. For 1000 bytes, 1200 free pass and 1050 do not.
  return free && double(*free) >= double(bytes) * 1.1;
}

std::string checkFilePath(const std::string& folder, const std::string& prefix, const std::string& extension) {
  return folder + "/" + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() +
         extension;
}

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
