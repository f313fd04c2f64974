/*
 * Runs the package cache on real zip files in a scratch folder and judges it by the returned
 * folder, the files on disk and the captured log lines. The helpers build a package and count
 * unpackings; the tests then go from the key through shared and repeated opens to failed and
 * cancelled ones. A package's cache folder follows from its name, size and modification time, so
 * the tests use different file names to stay clear of each other's entries.
 */
#include "core/package_cache.h"

#include "core/folders.h"
#include "core/jobs.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/zip_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <thread>

namespace package_cache_test {
namespace {

QString packagePath(const QString& name) {
  const QString folder = testenv::scratchRoot() + "/packages";
  QDir().mkpath(folder);
  return folder + "/" + name;
}

QString makePackage(const QString& name, bool withManifest = true) {
  const QString path = packagePath(name);
  std::vector<ZipEntry> entries{{"spatial.json", "{}"}, {"tracks/t1.wav", std::string(50000, 't')}};
  if (withManifest)
    entries.insert(entries.begin(), {"manifest.json", R"({"package": {"title": "x", "duration": 183.25},
                                                          "audio": {"codec": "wav", "total_tracks": 1}})"});
  makeZip(path, entries);
  return path;
}

// The unpackings the log reports.
int unpackings(const LogCapture& log) {
  int n = 0;
  // Adds the comparison's result as 0 or 1, so a line counts once at most.
  for (const auto& line : log.lines()) n += line.find("] Unzipping: ") != std::string::npos;
  return n;
}

}  // namespace

TEST(PackageCache, KeyFromNameSizeAndWholeSeconds) {
  const QString song = makePackage("My Song.v2.tlv");
  QFile file(song);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The 999 ms show that the seconds are cut, not rounded: the key ends in 1700000000, not
  // 1700000001. Qt sets file times only on an open file, so this comes before close().
  ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1700000000999, Qt::UTC),
                               QFileDevice::FileModificationTime));
  const qint64 size = file.size();
  file.close();
  EXPECT_EQ(packageCacheKey(song), QString("My Song.v2_%1_1700000000").arg(size));
  // A missing file still gets a key, with 0 for both size and time.
  EXPECT_EQ(packageCacheKey(packagePath("gone.tlv")), "gone_0_0");
  EXPECT_EQ(playerCacheFolder(song), talvenTempFolder() + "cache/" + packageCacheKey(song));
}

TEST(PackageCache, ConcurrentRequestsUnpackOnce) {
  const QString package = makePackage("shared.tlv");
  LogCapture log;
  constexpr int kRequests = 8;
  // One slot per thread, sized beforehand, lets the threads write without a lock. The lambda takes
  // i by value because the loop goes on changing it.
  std::vector<std::optional<QString>> results(kRequests);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i)
    threads.emplace_back([&, i] { results[i] = unpackToPlayerCache(package); });
  for (auto& thread : threads) thread.join();

  const QString folder = playerCacheFolder(package);
  for (const auto& result : results) EXPECT_EQ(result, folder);
  EXPECT_TRUE(isInPlayerCache(package));
  EXPECT_EQ(QFileInfo(folder + "/tracks/t1.wav").size(), 50000);
  EXPECT_EQ(cachedPackageDuration(package), 183.25);

  EXPECT_EQ(unpackToPlayerCache(package), folder);  // later requests find it at once
  // Nine calls so far, eight at once and one later, but a single unpacking in the log.
  EXPECT_EQ(unpackings(log), 1);

  // A touched package is a new entry.
  QFile file(package);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Content and size stay the same; only the time moves back an hour, which alone must change the
  // key and with it the folder.
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
  file.close();
  const auto again = unpackToPlayerCache(package);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(*again, folder);
  EXPECT_EQ(unpackings(log), 2);
}

TEST(PackageCache, FailuresLeaveNoCompleteEntry) {
  LogCapture log;
  const QString plain = makePackage("nomanifest.tlv", false);
  // The files do get unpacked, but without manifest.json the entry does not count as complete, so
  // the call still reports failure.
  EXPECT_EQ(unpackToPlayerCache(plain), std::nullopt);
  EXPECT_FALSE(isInPlayerCache(plain));
  EXPECT_TRUE(QFile::exists(playerCacheFolder(plain) + "/spatial.json"));  // the entries stay
  EXPECT_EQ(cachedPackageDuration(plain), std::nullopt);

  const QString missing = packagePath("missing.tlv");
  EXPECT_EQ(unpackToPlayerCache(missing), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(playerCacheFolder(missing)));
  EXPECT_EQ(cachedPackageDuration(missing), std::nullopt);
  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with("[❌ TALVEN ERROR] Cache unzip failed: Unzip failed: unzip returned 9"));
  // No half-unpacked staging folder is left behind.
  EXPECT_EQ(QDir(talvenTempFolder() + "cache").entryList(QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot)
                .filter(".unpacking"),
            QStringList{});
}

TEST(PackageCache, ACancelledJobDoesNotBlockLaterOpens) {
  const QString package = makePackage("after-cancel.tlv");
  {
    TALVENJobScope job;
    LogCapture log;
    // The cancel comes before the call, so the unpacking has to stop without creating the entry's
    // folder. The log shows the request first and the abort last.
    requestJobCancel();
    EXPECT_EQ(unpackToPlayerCache(package), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(playerCacheFolder(package)));
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("[ℹ️ TALVEN] Abbruch angefordert"));
    EXPECT_TRUE(lines.back().ends_with("Cache unzip failed: Unzip failed: abgebrochen"));
  }
  // The cancel flag lives outside the job's scope and has to be down again once that scope has
  // closed; left set, it would end the next unpacking too.
  EXPECT_FALSE(jobCancelRequested.load());
  EXPECT_EQ(unpackToPlayerCache(package), playerCacheFolder(package));
}

}  // namespace package_cache_test
