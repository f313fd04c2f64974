#pragma once
// A lock-free ring of stereo frames between one writer thread (the preview's
// file reader) and one reader thread (the render step). The writer announces
// written frames by storing its count with release; the reader takes frames
// and gives their room back the same way. Sized once; neither side allocates.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

class StemFrameRing {
 public:
  explicit StemFrameRing(int64_t capacityFrames)
      : capacity_(capacityFrames), left_(size_t(capacityFrames)), right_(size_t(capacityFrames)) {}

  int64_t capacity() const noexcept { return capacity_; }
  // Frames written and not yet read; either side.
  int64_t available() const noexcept {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  }

  // Writer: appends up to `frames` frames; returns how many fitted.
  int64_t write(const float* left, const float* right, int64_t frames) noexcept {
    const int64_t w = written_.load(std::memory_order_relaxed);
    const int64_t room = capacity_ - (w - read_.load(std::memory_order_acquire));
    const int64_t n = std::min(frames, room);
    for (int64_t i = 0; i < n; ++i) {
      const auto at = size_t((w + i) % capacity_);
      left_[at] = left[i];
      right_[at] = right[i];
    }
    written_.store(w + n, std::memory_order_release);
    return n;
  }

  // Reader: takes up to `frames` frames; returns how many there were.
  int64_t read(float* left, float* right, int64_t frames) noexcept {
    const int64_t r = read_.load(std::memory_order_relaxed);
    const int64_t n = std::min(frames, written_.load(std::memory_order_acquire) - r);
    for (int64_t i = 0; i < n; ++i) {
      const auto at = size_t((r + i) % capacity_);
      left[i] = left_[at];
      right[i] = right_[at];
    }
    read_.store(r + n, std::memory_order_release);
    return n;
  }

 private:
  const int64_t capacity_;
  std::vector<float> left_, right_;
  std::atomic<int64_t> written_{0};  // frames ever written; writer only
  std::atomic<int64_t> read_{0};     // frames ever read; reader only
};
