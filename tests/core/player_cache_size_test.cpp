/*
 * Builds a small cache folder on disk with ordinary folders, a plain file and symbolic links, then
 * checks the measuring, the clearing and the size text. The expected sizes come from a shell
 * pipeline, so the judge shares no counting code with what it judges. Measuring comes before
 * clearing, because the clears remove entries that the earlier totals include.
 */
#include "core/player_cache_size.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace player_cache_size_test {
namespace {

// The section call cuts off the file name, so "/r/lift_a/t.wav" creates "/r/lift_a". A failed open
// ends this helper alone, since ASSERT_TRUE returns from the function it stands in.
void writeBytes(const QString& path, qsizetype size) {
  QDir().mkpath(path.section('/', 0, -2));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray(size, 'x'));
}

// The apparent size of the regular files under the given cache entries, as du counts them.
int64_t duBytes(const std::string& entries) {
  // The entries stay unquoted so that "adm_b adm_link" splits into two arguments. Without -L, find
  // does not follow links, and -type f drops the link itself. The "+0" prints 0 when nothing
  // matched, so stoll still gets a number.
  const std::string command = "cd '" + playerCacheRoot().toStdString() + "' 2>/dev/null && " +
                              "find " + entries + " -type f -printf '%s\\n' 2>/dev/null | awk '{s+=$1} END {print s+0}'";
  return std::stoll(testenv::commandOutput(command));
}

}  // namespace

TEST(PlayerCacheSize, MeasuresByPrefixWithoutFollowingLinks) {
  const QString root = playerCacheRoot();
  QDir(root).removeRecursively();
  EXPECT_EQ(playerCacheBytes(""), 0);  // a missing folder
  QDir().mkpath(root);
  EXPECT_EQ(playerCacheBytes("lift_"), 0);

  writeBytes(root + "/lift_a/tracks/t1.wav", 1000);
  writeBytes(root + "/lift_a/manifest.json", 24);
  writeBytes(root + "/adm_b/x.wav", 3000);
  writeBytes(root + "/mc_c/deep/er/y.wav", 500);
  writeBytes(root + "/vid_d", 70);  // a plain file entry
  writeBytes(root + "/other/z.wav", 9);
  // Links inside and at the top count nothing: a linked folder holds far more.
  const QString outside = testenv::scratchRoot() + "/cache_outside";
  writeBytes(outside + "/big.bin", 100000);
  ASSERT_TRUE(QFile::link(outside, root + "/lift_a/linked"));
  ASSERT_TRUE(QFile::link(outside + "/big.bin", root + "/adm_link"));

  const struct {
    const char* prefix;
    const char* entries;  // what find measures for the judge
  } cases[] = {{"lift_", "lift_a"}, {"adm_", "adm_b adm_link"}, {"mc_", "mc_c"}, {"vid_", "vid_d"},
               {"", "lift_a adm_b adm_link mc_c vid_d other"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(playerCacheBytes(c.prefix), duBytes(c.entries));
  }
  // 1000 + 24 bytes; the 100000 behind the linked folder are missing from the sum.
  EXPECT_EQ(playerCacheBytes("lift_"), 1024);

  clearPlayerCache("adm_");
  EXPECT_FALSE(QFile::exists(root + "/adm_b"));
  EXPECT_FALSE(QFileInfo(root + "/adm_link").isSymLink());
  EXPECT_TRUE(QFile::exists(outside + "/big.bin"));  // the link went, not its target
  clearPlayerCache("lift_");
  EXPECT_TRUE(QFile::exists(outside + "/big.bin"));
  EXPECT_EQ(playerCacheBytes(""), 500 + 70 + 9);
  clearPlayerCache("");
  EXPECT_TRUE(QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

// The unit is chosen before rounding: 1023.5 MB is below 1024 MB, so it reads "1024 MB" and not
// "1.0 GB".
TEST(PlayerCacheSize, SizeText) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 MB"},
               {1048576 / 2, "0 MB"},
               {1048576 * 3 / 2 + 1, "2 MB"},
               {int64_t{500} * 1048576, "500 MB"},
               {int64_t{1023} * 1048576, "1023 MB"},
               {int64_t{2047} * 1048576 / 2, "1024 MB"},
               {int64_t{1024} * 1048576, "1.0 GB"},
               {int64_t{1536} * 1048576, "1.5 GB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(playerCacheSizeText(c.bytes), c.text);
  }
}

}  // namespace player_cache_size_test
