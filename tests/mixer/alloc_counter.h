#pragma once
// Counts heap allocations made on the current thread while a scope is open,
// so a test can show that the render path allocates nothing.
#include <cstdint>

namespace alloccount {

// Sanitizer runtimes own operator new themselves; there the counter is off and
// the allocation test skips.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool available = false;
#else
inline constexpr bool available = true;
#endif

int64_t& counter();
bool& counting();

class Scope {
 public:
  Scope() { counting() = true; }
  ~Scope() { counting() = false; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace alloccount
