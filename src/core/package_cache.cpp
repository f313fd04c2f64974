#include "core/package_cache.h"

#include "core/folders.h"
#include "core/log.h"
#include "core/manifest.h"
#include "core/package_types.h"
#include "core/unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Keys whose unpacking is running, and the wake-up for those waiting on them.
std::mutex inProgressMutex;
std::condition_variable inProgressDone;
std::set<QString> inProgress;

QString markerOf(const QString& folder) { return folder + QStringLiteral("/manifest.json"); }

// Waits until the key's unpacking by another request ends; gives whether a
// complete entry is there.
bool waitForOtherUnpack(const QString& key, const QString& marker, const TALVENCacheWait& wait) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait.timeout_s);
  std::unique_lock lock(inProgressMutex);
  for (;;) {
    if (!inProgress.contains(key)) return QFileInfo::exists(marker);
    if (QFileInfo::exists(marker)) return true;
    if ((wait.cancel && wait.cancel->load()) || std::chrono::steady_clock::now() >= deadline) {
      talvenLog(TALVENLogLevel::warning, "Cache: Warten auf Entpacken beendet: " + key.toStdString());
      return false;
    }
    inProgressDone.wait_for(lock, kPollInterval);
  }
}

}  // namespace

QString packageCacheKey(const QString& packagePath) {
  // stat(2) rather than QFileInfo's local-time dates: the key wants UTC seconds.
  struct stat info {};
  const bool known = ::stat(QFile::encodeName(packagePath).constData(), &info) == 0;
  const qint64 size = known ? static_cast<qint64>(info.st_size) : 0;
  qint64 seconds = known ? static_cast<qint64>(info.st_mtim.tv_sec) : 0;
  if (seconds < 0 && info.st_mtim.tv_nsec > 0) ++seconds;  // cut toward zero, also before 1970
  return QFileInfo(packagePath).completeBaseName() + QLatin1Char('_') + QString::number(size) + QLatin1Char('_') +
         QString::number(seconds);
}

QString playerCacheFolder(const QString& packagePath) {
  return talvenTempFolder() + QStringLiteral("cache/") + packageCacheKey(packagePath);
}

bool isInPlayerCache(const QString& packagePath) {
  return QFileInfo(markerOf(playerCacheFolder(packagePath))).isFile();
}

std::optional<double> cachedPackageDuration(const QString& packagePath) {
  QFile file(markerOf(playerCacheFolder(packagePath)));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  try {
    return decodeManifest(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))).package.duration;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<QString> unpackToPlayerCache(const QString& packagePath, const TALVENCacheWait& wait) {
  const QString key = packageCacheKey(packagePath);
  const QString folder = talvenTempFolder() + QStringLiteral("cache/") + key;
  const QString marker = markerOf(folder);
  {
    std::unique_lock lock(inProgressMutex);
    if (QFileInfo::exists(marker)) return folder;
    if (inProgress.contains(key)) {
      lock.unlock();
      return waitForOtherUnpack(key, marker, wait) ? std::optional(folder) : std::nullopt;
    }
    inProgress.insert(key);
  }

  // Unpack beside the entry and move it into place when complete: the marker
  // then never shows a half-written entry, to a waiting request or after a crash.
  const QString staging = talvenTempFolder() + QStringLiteral("cache/.") + key + QStringLiteral(".unpacking");
  std::optional<QString> result;
  removeOrTrash(staging);
  QDir().mkpath(staging);
  try {
    talvenUnzip(packagePath, staging);
    removeOrTrash(folder);
    if (!QDir().rename(staging, folder)) throw TALVENError::unzipFailed("cache entry not movable into place");
    if (QFileInfo::exists(marker)) result = folder;  // an archive without a manifest is no package
  } catch (const std::exception& error) {
    talvenLog(TALVENLogLevel::error, std::string("Cache unzip failed: ") + error.what());
    removeOrTrash(staging);
  }

  {
    std::lock_guard lock(inProgressMutex);
    inProgress.erase(key);
  }
  inProgressDone.notify_all();
  return result;
}
