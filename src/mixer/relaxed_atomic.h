#pragma once
// Adds to a counter that only one thread writes and others merely read, without
// the cost of an atomic read-modify-write.
#include <atomic>

template <typename T>
void addRelaxed(std::atomic<T>& a, T v) noexcept {
  a.store(a.load(std::memory_order_relaxed) + v, std::memory_order_relaxed);
}
