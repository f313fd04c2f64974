#pragma once
// One channel of a take on its way to disk: a lock-free ring of mono 32-bit
// float samples between the capture thread (the one writer) and the take's
// writer thread (the one reader). The writer announces samples by storing its
// count with release, the reader gives room back the same way. Sized once on
// the main thread; neither side allocates.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

class RipChannelRing {
 public:
  explicit RipChannelRing(int64_t capacity) : capacity_(capacity), buf_(new float[size_t(capacity)]) {}

  int64_t capacity() const noexcept { return capacity_; }
  // Reader: samples written and not yet read.
  int64_t available() const noexcept {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
  }
  // Writer: room for samples.
  int64_t room() const noexcept {
    return capacity_ - (written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
  }

  // Writer: appends n samples; the caller made sure of the room.
  void push(const float* s, int64_t n) noexcept {
    const int64_t w = written_.load(std::memory_order_relaxed);
    const int64_t at = w % capacity_;
    const int64_t first = std::min(n, capacity_ - at);
    std::copy_n(s, first, buf_.get() + at);
    std::copy_n(s + first, n - first, buf_.get());
    written_.store(w + n, std::memory_order_release);
  }

  // Reader: takes n samples; the caller made sure they are there.
  void take(float* out, int64_t n) noexcept {
    const int64_t r = read_.load(std::memory_order_relaxed);
    const int64_t at = r % capacity_;
    const int64_t first = std::min(n, capacity_ - at);
    std::copy_n(buf_.get() + at, first, out);
    std::copy_n(buf_.get(), n - first, out + first);
    read_.store(r + n, std::memory_order_release);
  }

 private:
  const int64_t capacity_;
  std::unique_ptr<float[]> buf_;
  std::atomic<int64_t> written_{0};  // writer: capture; reader: take writer
  std::atomic<int64_t> read_{0};     // writer: take writer; reader: capture
};
