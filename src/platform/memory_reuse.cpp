#include "platform/memory_reuse.h"

#include <malloc.h>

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
