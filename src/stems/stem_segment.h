#pragma once
// One run of the preview from a start frame to the end of the file: a thread of
// its own reads the file from that frame, takes the first two channels (a mono
// file on both; a mono fold of them when `fold` is set), converts them to the
// output rate and streams them into a ring that the render step empties. The
// thread starts with the segment and ends with it, or earlier at stop(). The
// render step counts what it played of the run here, for the main thread.
#include "stems/stem_frame_ring.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class StemSegment {
 public:
  static constexpr double outputRate = 48000;
  static constexpr int64_t ringFrames = 65536;

  StemSegment(std::string path, int64_t startFrame, bool fold);
  ~StemSegment();  // stops the reader and joins it
  StemSegment(const StemSegment&) = delete;
  StemSegment& operator=(const StemSegment&) = delete;

  // Blocks until the ring holds `frames` frames or the reader has finished, at
  // most `limitMs` milliseconds; true when that happened in time.
  bool waitForFrames(int64_t frames, int limitMs) const;

  StemFrameRing& ring() noexcept { return ring_; }
  const StemFrameRing& ring() const noexcept { return ring_; }
  // Every frame of the segment is in the ring (or the file failed part way).
  bool finished() const noexcept { return finished_.load(std::memory_order_acquire); }
  // Whether the ring holds a block of `frames` frames, or all that is left.
  bool holds(int64_t frames) const noexcept { return finished() || ring_.available() >= frames; }
  bool folded() const noexcept { return fold_; }
  // Ends the reader soon, without waiting for it (the destructor joins it).
  void stop() noexcept { stop_.store(true, std::memory_order_relaxed); }

  // Written by the render step while it plays the run, read on the main thread:
  // the output frames played, and whether the last of them has been played.
  void countPlayed(int64_t frames) noexcept { played_.fetch_add(frames, std::memory_order_relaxed); }
  int64_t played() const noexcept { return played_.load(std::memory_order_relaxed); }
  void markDrained() noexcept { drained_.store(true, std::memory_order_relaxed); }
  bool drained() const noexcept { return drained_.load(std::memory_order_relaxed); }

 private:
  void run() noexcept;
  void readAll();
  // Pushes the frames into the ring, waiting for room; false once stopped.
  bool push(const float* left, const float* right, int64_t frames);

  const std::string path_;
  const int64_t start_;
  const bool fold_;
  StemFrameRing ring_{ringFrames};
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int64_t> played_{0};    // writer: render
  std::atomic<bool> drained_{false};  // writer: render
  std::thread thread_;
};
