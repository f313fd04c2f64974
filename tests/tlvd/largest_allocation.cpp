#include "largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
namespace testalloc {
void startRecording() noexcept {}
size_t largestRequest() noexcept { return 0; }
bool recording() noexcept { return false; }
}  // namespace testalloc
#else
namespace {
std::atomic<size_t> largest{0};
}

namespace testalloc {
void startRecording() noexcept { largest = 0; }
size_t largestRequest() noexcept { return largest; }
bool recording() noexcept { return true; }
}  // namespace testalloc

void* operator new(size_t size) {
  size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif
