#pragma once
// One run of the preview from a start frame to the end of the file: a thread of
// its own reads the file from that frame, takes the first two channels (a mono
// file on both; a mono fold of them when `fold` is set), converts them to the
// output rate and streams them into a ring that the render step empties. The
// thread starts with the segment and ends with it.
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
  // Every frame of the segment is in the ring (or the file failed part way).
  bool finished() const noexcept { return finished_.load(std::memory_order_acquire); }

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
  std::thread thread_;
};
