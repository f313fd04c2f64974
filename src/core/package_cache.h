#pragma once
// The player cache: each package file unpacked once under the temporary base
// ("cache/" + its key), so that later plays start at once. Several players may
// ask for one package at the same time; it is unpacked once and the others wait.
// An entry is unpacked beside its folder and moved into place when complete.
#include <QString>
#include <atomic>
#include <optional>

// File name without extension, "_", size in bytes, "_", modification time in
// whole seconds since 1970 (cut, not rounded); 0 for what cannot be read.
QString packageCacheKey(const QString& packagePath);
// The cache folder of a package (whether or not it exists yet), without a trailing slash.
QString playerCacheFolder(const QString& packagePath);
// True when the package's cache entry is complete (its "manifest.json" exists).
bool isInPlayerCache(const QString& packagePath);

// How long a request waits for another thread's unpacking of the same package.
struct TALVENCacheWait {
  double timeout_s = 300.0;                   // then it gives up and gets nothing
  const std::atomic<bool>* cancel = nullptr;  // set: stop waiting, get nothing
};

// The package duration (seconds) its cached "manifest.json" states; none when
// the entry is missing or its manifest does not decode.
std::optional<double> cachedPackageDuration(const QString& packagePath);

// Unpacks the package into its cache folder unless it is there already, and
// gives the folder; none when unpacking fails, the archive holds no
// "manifest.json", or the wait for another request ends without a result.
// Blocking: background queues only, never the main thread.
std::optional<QString> unpackToPlayerCache(const QString& packagePath, const TALVENCacheWait& wait = {});
