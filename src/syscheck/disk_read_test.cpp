/*
 * Measures how fast the drive gives back a large file. diskReadTest() writes the file in whole
 * chunks, forces it out to the drive and hands it to timedUncachedRead(), whose worker
 * readInLanes() reads each chunk with several threads and divides the bytes by the time taken.
 * Both public functions only wrap an inner one and turn refused memory or threads into a result. A
 * default TALVENDiskRead means failure, so each "return {}" reports a failed test with speed 0.
 */
#include "syscheck/disk_read_test.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

int64_t diskChunkCount(double gigabytes, int64_t chunkBytes) {
  // With the standard chunk of 370,147,328 bytes, 1 GB gives ⌊2.70⌋ = 2 chunks, and 0.1 GB gives
  // 0, which the next line raises to 1. A chunk size below 1 counts as 1, so nothing is divided by
  // zero.
  const double chunks = std::floor(gigabytes * 1e9 / double(std::max<int64_t>(chunkBytes, 1)));
  return std::max<int64_t>(1, int64_t(chunks));
}

namespace {

// Needs a value of at least 0 and a step above 0: 5,000 with step 4,096 gives 8,192, and 8,192
// stays as it is.
int64_t roundUpTo(int64_t value, int64_t step) { return (value + step - 1) / step * step; }

TALVENDiskRead writeAndRead(const std::function<void(double fraction)>& progress, double gigabytes,
                            const TALVENDiskCheckSetup& setup) {
  if (!setup.folder || setup.chunkBytes <= 0) return {};
  const std::string path = checkFilePath(*setup.folder, "talven_check_", ".bin");
  // Set up before the file exists and outside the inner block, so the removal comes after the read
  // and covers every early return below.
  const RemoveFileOnExit removal(path);
  const int64_t count = diskChunkCount(gigabytes, setup.chunkBytes);
  if (!roomForCheckFile(setup.io.freeBytes, *setup.folder, uint64_t(count * setup.chunkBytes))) return {};
  {
    // The block ends the life of this buffer before the read allocates its own, so only one
    // chunk-sized buffer is held at a time.
    const AlignedBuffer buffer = alignedBuffer(size_t(setup.chunkBytes), checkBufferAlignment, checkFillByte);
    UncachedFile file = openUncached(setup.io, path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!file.fd.valid()) return {};
    // Counts from 1, so the last report is exactly 1.0. It marks the end of writing; the read that
    // follows reports nothing.
    for (int64_t k = 1; k <= count; ++k) {
      if (!writeAll(file.fd.get(), buffer.get(), size_t(setup.chunkBytes))) return {};
      if (progress) progress(double(k) / double(count));
    }
    // Data still waiting to be written would disturb the timed read, and cached pages can only be
    // dropped once they are on the drive.
    if (::fsync(file.fd.get()) != 0) return {};
    if (!file.direct) dropCachedPages(file.fd.get());
    // Closing can still report a late write error, so its result counts as well.
    if (!file.fd.close()) return {};
  }
  return timedUncachedRead(path, setup.chunkBytes, setup.lanes, setup.io);
}

TALVENDiskRead readInLanes(const std::string& path, int64_t chunkBytes, int64_t lanes, const TALVENCheckFileIO& io) {
  if (chunkBytes <= 0) return {};
  // A lane count below 1 would leave nothing to divide the chunk by.
  lanes = std::max<int64_t>(lanes, 1);
  UncachedFile file = openUncached(io, path, O_RDONLY, 0);
  if (!file.fd.valid()) return {};
  struct stat info {};
  if (::fstat(file.fd.get(), &info) != 0 || info.st_size <= 0) return {};
  const int64_t fileSize = info.st_size;
  if (!file.direct) dropCachedPages(file.fd.get());
  // Allocated before the clock starts, so that its cost does not count as reading time.
  const AlignedBuffer buffer = alignedBuffer(size_t(chunkBytes), checkBufferAlignment, 0);
  // The limit for how far a direct read may reach into the buffer. The standard chunk is already a
  // multiple of 16,384, so there it equals the chunk.
  const int64_t capacity = roundUpTo(chunkBytes, int64_t(checkBufferAlignment));
  std::atomic<bool> laneFailed{false};
  const double start = monotonicSeconds();
  for (int64_t offset = 0; offset < fileSize;) {
    const int64_t n = std::min(fileSize - offset, chunkBytes);
    // ⌈n / lanes⌉, rounded up to whole blocks so that every part of a direct
    // read starts on a block boundary.
    const int64_t laneBytes = roundUpTo((n + lanes - 1) / lanes, directIOBlockBytes);
    // Rounding up to blocks may leave fewer parts than lanes. For n = 10,000 and 8 lanes, 1,250
    // becomes 4,096, and three parts cover the chunk: 0 to 4,096, to 8,192 and to 10,000.
    const int64_t active = std::min(lanes, (n + laneBytes - 1) / laneBytes);
    // Declared after the file and the buffer, so if a thread cannot be started, those already
    // running are joined before what they use is released. Starting and joining threads for each
    // chunk is part of the measured time.
    std::vector<std::jthread> running;
    running.reserve(size_t(active));
    for (int64_t k = 0; k < active; ++k)
      running.emplace_back([&, k] {
        const int64_t begin = k * laneBytes;
        const int64_t end = std::min(begin + laneBytes, n);
        for (int64_t at = begin; at < end;) {
          const int64_t want = end - at;
          // A direct read asks for whole blocks; the last one may pass the end
          // of the file, where the read stops short.
          const int64_t ask = file.direct ? std::min(roundUpTo(want, directIOBlockBytes), capacity - at) : want;
          // The position is passed with each call, so the lanes can share one descriptor without
          // moving a common file offset.
          const int64_t got = io.read(file.fd.get(), buffer.get() + at, size_t(ask), uint64_t(offset + at));
          // Zero counts as a failure too: the size was taken at the start, so an early end means
          // that bytes are missing.
          if (got <= 0) {
            laneFailed.store(true, std::memory_order_relaxed);
            return;
          }
          // A rounded-up request may bring more than was wanted; the surplus is not counted.
          at += std::min(got, want);
        }
      });
    running.clear();  // joins every lane
    // Joining the threads already makes their stores visible here, so relaxed order is enough for
    // the flag.
    if (laneFailed.load(std::memory_order_relaxed)) return {};
    offset += n;
  }
  const double elapsed = monotonicSeconds() - start;
  if (!(elapsed > 0)) return {};
  // For example, 740,294,656 bytes in 0.2 s give about 3.7.
  return {double(fileSize) / elapsed / 1e9, false};
}

}  // namespace

// Memory for a chunk and threads for the lanes may be refused: the test then fails.
TALVENDiskRead diskReadTest(const std::function<void(double fraction)>& progress, double gigabytes,
                            const TALVENDiskCheckSetup& setup) {
  try {
    return writeAndRead(progress, gigabytes, setup);
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  return {};
}

TALVENDiskRead timedUncachedRead(const std::string& path, int64_t chunkBytes, int64_t lanes,
                                 const TALVENCheckFileIO& io) {
  try {
    return readInLanes(path, chunkBytes, lanes, io);
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  return {};
}
