// The disk test on small chunks: how the file is written, how each chunk is
// split into read lanes, and that every failure fails the test and leaves no
// file behind.
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "syscheck/disk_read_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace disk_check_test {

namespace fs = std::filesystem;

namespace {

// A chunk is 16 blocks of 4 KiB, so a test file of a few chunks stays small, and from 17 lanes on
// some find no block left to read.
constexpr int64_t kChunk = 65'536;

// Every read the lanes made: where, how much they asked and got.
struct ReadLog {
  struct Read {
    uint64_t offset;
    size_t asked;
    int64_t got;
  };
  std::mutex lock;
  std::vector<Read> reads;
  // Once false it stays false, so a single wrong byte anywhere in the run shows at the end.
  bool allFill = true;  // every byte read was the fill byte

  // Only the read is replaced; the other operations keep what a default TALVENCheckFileIO has. The
  // lambda holds a pointer to this log, so the log must outlive each setup that carries the
  // returned object and must not move.
  TALVENCheckFileIO io() {
    TALVENCheckFileIO io;
    io.read = [this](int fd, void* buffer, size_t count, uint64_t offset) {
      const int64_t got = TALVENCheckFileIO::defaultRead(fd, buffer, count, offset);
      const auto* bytes = static_cast<const uint8_t*>(buffer);
      // A failed read returns a negative count. It is counted as fill here, which keeps a read
      // error apart from wrong bytes and never forms an end pointer before the buffer.
      const bool fill = got < 0 || std::all_of(bytes, bytes + got, [](uint8_t b) { return b == checkFillByte; });
      // Lanes may read at the same time. The bytes are compared before the lock is taken, since
      // each lane has its own buffer; only the shared list and flag need it.
      const std::lock_guard<std::mutex> hold(lock);
      reads.push_back({offset, count, got});
      allFill = allFill && fill;
      return got;
    };
    return io;
  }
};

// A scripted io is not set here: each test puts its own on the returned setup, after this call.
TALVENDiskCheckSetup smallSetup(const std::string& folder, int64_t lanes) {
  TALVENDiskCheckSetup setup;
  setup.folder = folder;
  setup.chunkBytes = kChunk;
  setup.lanes = lanes;
  return setup;
}

// The files a check left in the folder.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("talven_check_")) names.push_back(entry.path().string());
  return names;
}

// Decimal GB that make `chunks` small chunks.
double gigabytesFor(int64_t chunks) { return (double(chunks) + 0.5) * double(kChunk) / 1e9; }

}  // namespace

TEST(DiskReadTest, ChunkCountIsWholeChunksOfTheRequestedSizeAndAtLeastOne) {
  EXPECT_EQ(diskChunkCount(2.0, diskCheckChunkBytes), 5);  // 5.4 chunks
  EXPECT_EQ(diskChunkCount(0.3, diskCheckChunkBytes), 1);  // less than one
  EXPECT_EQ(diskChunkCount(0.0, diskCheckChunkBytes), 1);
  // Half as much again as the 5.4 chunks of 2.0 GB is about 8.1, and the part chunk is dropped.
  EXPECT_EQ(diskChunkCount(3.0, diskCheckChunkBytes), 8);
}

TEST(DiskReadTest, WritesWholeChunksAndReadsEachInItsLanes) {
  const std::string folder = testenv::scratchFolder("disk-lanes");
  // 8 lanes take 8 KiB each. A lane count of 0 still reads, as one lane. 100,000 lanes come down
  // to 16 parts, because the chunk has only 16 blocks of 4 KiB.
  struct Case {
    int64_t lanes;
    int64_t partsPerChunk;  // lanes that read something
  };
  // 3 lanes split 64 KiB into parts of 24 KiB (⌈21,846⌉ rounded up to 4 KiB):
  // 24 + 24 + 16. More lanes than blocks leave the surplus idle.
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{8, 8}, Case{0, 1}, Case{100'000, 16}}) {
    SCOPED_TRACE("lanes " + std::to_string(c.lanes));
    ReadLog log;
    TALVENDiskCheckSetup setup = smallSetup(folder, c.lanes);
    setup.io = log.io();
    std::vector<double> progress;
    // gigabytesFor(3) asks for 3.5 chunks, which gives 3 whole ones. The extra half keeps rounding
    // in the GB figure from tipping the count down to 2.
    const TALVENDiskRead read = diskReadTest([&](double f) { progress.push_back(f); }, gigabytesFor(3), setup);
    EXPECT_FALSE(read.failed);
    EXPECT_GT(read.gbPerSecond, 0.0);
    // One call for each of the three chunks, none at 0, and the last at exactly 1.0. The doubles
    // are compared exactly, so the fractions must come from the same division.
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    EXPECT_TRUE(log.allFill);
    EXPECT_TRUE(leftovers(folder).empty());

    // Per chunk, the lanes' parts tile it exactly, each starting on a 4 KiB boundary.
    std::map<int64_t, std::vector<ReadLog::Read>> byChunk;
    // The integer division gives the chunk's index: offsets 65,536 to 131,071 all go to chunk 1.
    for (const auto& r : log.reads) byChunk[int64_t(r.offset) / kChunk].push_back(r);
    ASSERT_EQ(byChunk.size(), 3u);
    for (auto& [chunk, reads] : byChunk) {
      // The log holds reads in the order they finished, which differs from run to run with several
      // lanes, so they are sorted before the walk below.
      std::sort(reads.begin(), reads.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
      // Counts reads, not lanes: a part fetched in two reads would fail here even if the bytes
      // were complete.
      EXPECT_EQ(int64_t(reads.size()), c.partsPerChunk);
      // Walks the chunk from its start. With 3 lanes, chunk 1 goes 65,536, 90,112, 114,688 and
      // ends at 131,072. A gap or an overlap makes the next offset differ.
      uint64_t at = uint64_t(chunk * kChunk);
      for (const auto& r : reads) {
        EXPECT_EQ(r.offset, at);
        EXPECT_EQ(r.offset % 4096, 0u);
        // Advances by what the read got, not by what it asked, so a short read shows up as a gap.
        at += uint64_t(r.got);
      }
      EXPECT_EQ(at, uint64_t((chunk + 1) * kChunk));
    }
  }
}

TEST(DiskReadTest, AFileShorterThanAChunkIsReadAsOneChunkOfItsSize) {
  const std::string path = testenv::scratchFolder("disk-short") + "/data.bin";
  // The stream is a temporary and closes at the end of this statement, so all 10,000 bytes are in
  // the file before the read opens it.
  std::ofstream(path, std::ios::binary) << std::string(10'000, char(checkFillByte));
  ReadLog log;
  // Called directly, without the writing half of the test. A third of 10,000 is 3,334 bytes,
  // rounded up to one 4 KiB block per lane, which leaves 1,808 for the last.
  const TALVENDiskRead read = timedUncachedRead(path, kChunk, 3, log.io());
  EXPECT_FALSE(read.failed);
  int64_t total = 0;
  for (const auto& r : log.reads) total += r.got;
  EXPECT_EQ(total, 10'000);
  EXPECT_EQ(log.reads.size(), 3u);  // 4096 + 4096 + 1808
}

TEST(DiskReadTest, EveryFailureFailsTheTestAndLeavesNoFile) {
  const std::string folder = testenv::scratchFolder("disk-fail");
  struct Case {
    const char* name;
    std::function<void(TALVENDiskCheckSetup&)> inject;
  };
  const Case cases[] = {
      {"open refused",
       [](TALVENDiskCheckSetup& s) {
         // Opening fails before any file exists, so this case also shows that the cleanup copes
         // with having nothing to remove.
         s.io.open = [](const std::string&, int, int) {
           errno = EACCES;
           return -1;
         };
       }},
      {"file ends early (a read returns nothing)",
       [](TALVENDiskCheckSetup& s) {
         // The first chunk reads normally and the end comes at the second, so the failure arrives
         // after good data. A read of 0 bytes must count as an error here, not as a normal end of
         // file.
         s.io.read = [](int fd, void* buffer, size_t count, uint64_t offset) -> int64_t {
           return offset >= uint64_t(kChunk) ? 0 : TALVENCheckFileIO::defaultRead(fd, buffer, count, offset);
         };
       }},
      {"read error",
       [](TALVENDiskCheckSetup& s) { s.io.read = [](int, void*, size_t, uint64_t) -> int64_t { return -1; }; }},
      {"folder without room",
       [](TALVENDiskCheckSetup& s) {
         // Exactly the 196,608 bytes of the three chunks are free, and the test still has to
         // refuse: the file's own size alone is not enough room.
         s.io.freeBytes = [](const std::string&) { return std::optional<uint64_t>(3 * kChunk); };
       }},
      {"no folder", [](TALVENDiskCheckSetup& s) { s.folder.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TALVENDiskCheckSetup setup = smallSetup(folder, 4);
    // Runs after smallSetup, so a case can override any field, the folder included.
    c.inject(setup);
    // The empty progress callback is part of the test: the check must run without one.
    const TALVENDiskRead read = diskReadTest({}, gigabytesFor(3), setup);
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.gbPerSecond, 0.0);
    EXPECT_TRUE(leftovers(folder).empty());
  }
  {
    SCOPED_TRACE("write fails past a size limit");
    // Two of the three chunks fit, so the write breaks off with a part of the file already on
    // disk, which then has to be removed. Nothing is injected here; the real write path meets the
    // limit.
    const testenv::FileSizeLimit limit(2 * kChunk);
    const TALVENDiskRead read = diskReadTest({}, gigabytesFor(3), smallSetup(folder, 4));
    EXPECT_TRUE(read.failed);
    EXPECT_TRUE(leftovers(folder).empty());
  }
}

TEST(DiskReadTest, WhereDirectIOIsRefusedTheCacheIsDroppedInsteadAndSaidSo) {
  const std::string folder = testenv::scratchFolder("disk-tmpfs");
  LogCapture log;
  TALVENDiskCheckSetup setup = smallSetup(folder, 2);
  // What tmpfs answered before it took O_DIRECT.
  setup.io.open = [](const std::string& path, int flags, int mode) {
    // Only opens that ask for O_DIRECT are refused. The second attempt without the flag reaches
    // the real open, which is why the check can still succeed.
    if (flags & O_DIRECT) {
      errno = EINVAL;
      return -1;
    }
    return TALVENCheckFileIO::defaultOpen(path, flags, mode);
  };
  const TALVENDiskRead read = diskReadTest({}, gigabytesFor(2), setup);
  EXPECT_FALSE(read.failed);
  // Compared only up to the file name's prefix, as the rest of the name is not fixed here.
  const auto lines = log.startingWith("⚠️ CHECK: O_DIRECT abgelehnt — fsync + posix_fadvise(DONTNEED) fuer " + folder +
                                      "/talven_check_");
  EXPECT_EQ(lines.size(), 2u);  // the write and the read
  EXPECT_TRUE(leftovers(folder).empty());
}

}  // namespace disk_check_test
