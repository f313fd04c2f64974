#pragma once
// How the system check reaches the file system: the calls it makes, which
// tests replace to put in failures, and uncached access on Linux. Any thread.
#include "syscheck/check_files.h"

#include "platform/posix_io.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TALVENCheckFileIO {
  // open(2): the path, the flags and the mode of a new file.
  std::function<int(const std::string& path, int flags, int mode)> open = defaultOpen;
  // One pread(2): the bytes read at the offset, 0 at the end of the file, -1 on an error.
  std::function<int64_t(int fd, void* buffer, size_t count, uint64_t offset)> read = defaultRead;
  FreeBytesProbe freeBytes = folderFreeBytes;

  static int defaultOpen(const std::string& path, int flags, int mode);
  // A single read, so that a direct read stopping short at the end of the file
  // is not followed by one at an offset direct I/O refuses.
  static int64_t defaultRead(int fd, void* buffer, size_t count, uint64_t offset);
};

// Every byte of the check's files ("Z").
inline constexpr uint8_t checkFillByte = 0x5A;

// Direct I/O moves whole blocks of this size, at offsets and buffer addresses
// that are multiples of it.
inline constexpr int64_t directIOBlockBytes = 4096;

// A file opened with the page cache bypassed (O_DIRECT). Where the file system
// refuses that (EINVAL, as tmpfs may), the file is opened plainly, `direct` is
// false and a line is logged: the caller then syncs and drops the file's cached
// pages itself (dropCachedPages), so that reads still come from the disk.
struct UncachedFile {
  UniqueFd fd;
  bool direct = false;
};
UncachedFile openUncached(const TALVENCheckFileIO& io, const std::string& path, int flags, int mode);

// Asks the kernel to drop the file's clean cached pages (posix_fadvise DONTNEED).
void dropCachedPages(int fd);

// A buffer aligned to `alignment` bytes and filled with `fill`, its size rounded up
// to a multiple of the alignment. Throws std::bad_alloc when there is no memory.
struct AlignedFree {
  void operator()(uint8_t* p) const noexcept;
};
using AlignedBuffer = std::unique_ptr<uint8_t[], AlignedFree>;
AlignedBuffer alignedBuffer(size_t bytes, size_t alignment, uint8_t fill);

// Removes the file when it goes out of scope; a failure to remove is ignored.
class RemoveFileOnExit {
 public:
  explicit RemoveFileOnExit(std::string path) : path_(std::move(path)) {}
  ~RemoveFileOnExit();
  RemoveFileOnExit(const RemoveFileOnExit&) = delete;
  RemoveFileOnExit& operator=(const RemoveFileOnExit&) = delete;

 private:
  std::string path_;
};
