#pragma once
// The system check's disk test: a large file written with the page cache
// bypassed, then timed while it is read back in parallel lanes. Runs on the
// check's worker thread, synchronously; the lanes run on threads of their own.
#include "syscheck/check_io.h"

#include "core/settings_mirrors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Every write, and the read buffer, is one chunk of 353 MiB.
inline constexpr int64_t diskCheckChunkBytes = 370'147'328;
// Alignment of the write and read buffers.
inline constexpr size_t checkBufferAlignment = 16'384;

struct TALVENDiskRead {
  double gbPerSecond = 0;  // bytes per second / 1e9
  bool failed = true;
};

// Where and how the disk test runs: the runner takes the defaults, tests shrink
// the chunk and put in failures.
struct TALVENDiskCheckSetup {
  std::optional<std::string> folder = systemCheckFolder();
  int64_t chunkBytes = diskCheckChunkBytes;
  int64_t lanes = readLaneCount.load(std::memory_order_relaxed);  // below 1 reads as 1
  TALVENCheckFileIO io;
};

// Chunks written for a requested size in decimal GB: max(1, ⌊size / chunk⌋).
int64_t diskChunkCount(double gigabytes, int64_t chunkBytes);

// Writes "talven_check_<UUID>.bin" of diskChunkCount chunks of 0x5A in the
// setup's folder, telling `progress` k / count after each chunk, then reads it
// with timedUncachedRead. The file is removed on every path. Fails (speed 0)
// when the folder is missing or lacks the file's size and a tenth to spare,
// or when a write, the read or the timing fails.
TALVENDiskRead diskReadTest(const std::function<void(double fraction)>& progress, double gigabytes,
                            const TALVENDiskCheckSetup& setup);

// Reads the whole file chunk by chunk, each chunk split into `lanes` parts
// read at once on threads of their own, and gives the speed of the read alone.
// Each part starts at a multiple of 4,096 bytes, as direct I/O needs. Fails
// when the file cannot be opened, is empty, or a read returns nothing or an error.
TALVENDiskRead timedUncachedRead(const std::string& path, int64_t chunkBytes, int64_t lanes,
                                 const TALVENCheckFileIO& io);
