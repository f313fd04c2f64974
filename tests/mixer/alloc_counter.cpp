#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace alloccount {
int64_t& counter() {
  static thread_local int64_t count = 0;
  return count;
}
bool& counting() {
  static thread_local bool on = false;
  return on;
}
}  // namespace alloccount

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
void* allocate(std::size_t size) {
  if (alloccount::counting()) ++alloccount::counter();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
