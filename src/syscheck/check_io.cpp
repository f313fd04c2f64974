/*
 * Opens files past the page cache, falling back to a plain open, and supplies the aligned memory
 * that direct reads need.
 */
#include "syscheck/check_io.h"

#include "core/log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

int TALVENCheckFileIO::defaultOpen(const std::string& path, int flags, int mode) {
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

int64_t TALVENCheckFileIO::defaultRead(int fd, void* buffer, size_t count, uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, count, off_t(offset));
    // Only an interrupted call is repeated; a short count goes back to the caller as it is.
    if (n >= 0 || errno != EINTR) return n;
  }
}

UncachedFile openUncached(const TALVENCheckFileIO& io, const std::string& path, int flags, int mode) {
  UncachedFile file;
  file.fd = UniqueFd(io.open(path, flags | O_DIRECT, mode));
  if (file.fd.valid()) {
    file.direct = true;
    return file;
  }
  // Only EINVAL leads to the second, plain open; after other errors, such as a missing file, the
  // caller gets an invalid descriptor.
  if (errno != EINVAL) return file;
  talvenLog(TALVENLogLevel::info, "⚠️ CHECK: O_DIRECT abgelehnt — fsync + posix_fadvise(DONTNEED) fuer " + path);
  file.fd = UniqueFd(io.open(path, flags, mode));
  return file;
}

void dropCachedPages(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

void AlignedFree::operator()(uint8_t* p) const noexcept { std::free(p); }

AlignedBuffer alignedBuffer(size_t bytes, size_t alignment, uint8_t fill) {
  // aligned_alloc wants a multiple of the alignment: 5000 bytes at 4096 become 8192. Zero bytes
  // still take one whole unit, as an empty request may return null and pass for lack of memory.
  const size_t size = (bytes + alignment - 1) / alignment * alignment;
  auto* memory = static_cast<uint8_t*>(std::aligned_alloc(alignment, size == 0 ? alignment : size));
  if (!memory) throw std::bad_alloc();
  std::memset(memory, fill, size == 0 ? alignment : size);
  return AlignedBuffer(memory);
}

RemoveFileOnExit::~RemoveFileOnExit() { ::unlink(path_.c_str()); }
