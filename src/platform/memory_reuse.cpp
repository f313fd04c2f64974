#include "platform/memory_reuse.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

// Free memory at the top of the heap the allocator keeps rather than returns.
constexpr int keptBytes = 512 << 20;
// Requests from this size on are mapped on their own (and unmapped when freed):
// glibc's own upper bound for its adaptive threshold.
constexpr int ownMappingBytes = 32 << 20;

}  // namespace

void keepFreedMemoryForReuse() {
  mallopt(M_TRIM_THRESHOLD, keptBytes);
  mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
}

void adviseHugePages(void* data, size_t bytes) {
  constexpr uintptr_t kHugePage = 2u << 20;
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::vector<float> largeFloatBuffer(size_t n) {
  std::vector<float> buffer;
  buffer.reserve(n);
  adviseHugePages(buffer.data(), n * sizeof(float));
  buffer.resize(n);
  return buffer;
}
