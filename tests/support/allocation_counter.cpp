#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local int64_t threadAllocations = 0;
std::atomic<int64_t> allAllocations{0};
std::atomic<size_t> largest{0};
}  // namespace

namespace testalloc {
int64_t allocationsOnThisThread() noexcept { return threadAllocations; }
int64_t allocationsOnAllThreads() noexcept { return allAllocations.load(std::memory_order_acquire); }
void startRecording() noexcept { largest.store(0, std::memory_order_relaxed); }
size_t largestRequest() noexcept { return largest.load(std::memory_order_relaxed); }
}  // namespace testalloc

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
void* allocate(size_t size) {
  ++threadAllocations;
  allAllocations.fetch_add(1, std::memory_order_acq_rel);
  size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif
