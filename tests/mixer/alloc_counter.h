#pragma once
// Counts heap allocations made on the current thread while a scope is open,
// so a test can show that the render path allocates nothing.
#include <cstdint>

namespace alloccount {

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
