#pragma once
// The list of commands from the main thread to the render thread, guarded by a
// spin lock that the main thread acquires (briefly spinning) and the render
// thread only ever tries: when the lock is busy the render block skips its
// drain instead of waiting. Appending may allocate (main thread); draining
// never does: applied commands are dropped by moving a head index, and the
// storage is compacted by the main thread under the lock.
#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

template <typename T>
class TryLockQueue {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "draining must not run destructors on the render thread");

 public:
  explicit TryLockQueue(size_t reserve) { items_.reserve(reserve); }

  // Main thread.
  void append(const T& item) {
    lock();
    if (head_ > 0 && head_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    items_.push_back(item);
    unlock();
  }

  // Render thread. Applies at most limitFor(pending) items in order, or none
  // when the lock is busy; returns how many were applied.
  template <typename LimitFor, typename Apply>
  size_t drain(LimitFor limitFor, Apply apply) noexcept {
    if (lock_.test_and_set(std::memory_order_acquire)) return 0;
    const size_t pending = items_.size() - head_;
    const size_t count = std::min(pending, static_cast<size_t>(limitFor(pending)));
    for (size_t i = 0; i < count; ++i) apply(items_[head_ + i]);
    if (count == pending) {
      items_.clear();  // keeps the storage
      head_ = 0;
    } else {
      head_ += count;
    }
    unlock();
    return count;
  }

  // Any thread: the number waiting, or -1 when the lock is busy.
  int64_t tryPendingCount() noexcept {
    if (lock_.test_and_set(std::memory_order_acquire)) return -1;
    const auto n = static_cast<int64_t>(items_.size() - head_);
    unlock();
    return n;
  }

 private:
  void lock() noexcept {
    while (lock_.test_and_set(std::memory_order_acquire)) {
      // The render thread holds it only for one drain; give its core back.
      std::this_thread::yield();
    }
  }
  void unlock() noexcept { lock_.clear(std::memory_order_release); }

  std::atomic_flag lock_;  // main: blocking acquire; render: try only
  std::vector<T> items_;   // guarded by lock_
  size_t head_ = 0;        // guarded by lock_: first item not yet applied
};
