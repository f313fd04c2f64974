/*
 * Plays the mono test buffer into the routed plane and meters the planes on the render thread.
 * configure() has to run before the stream starts and release() after it stops, since the buffer
 * and the sums carry no lock. While it runs, the two threads meet in atomics alone: the routed
 * plane goes in, and levels come out under a counter that readLevels() checks before and after its
 * copy.
 */
#include "mixing/rig_test_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void RigTestRender::configure(std::vector<float> buffer, uint32_t planes) {
  buffer_ = std::move(buffer);
  planes_ = planes;
  published_ = std::make_unique<std::atomic<float>[]>(planes);
  for (uint32_t p = 0; p < planes; ++p) published_[p].store(0.0f, std::memory_order_relaxed);
  sums_.assign(planes, 0.0);
  readFrame_ = 0;
  windowFrame_ = 0;
  windowSamples_ = 0;
  routedPlane_.store(-1, std::memory_order_relaxed);
  // Counter and taken mark both start at 0, so readLevels() returns false until the first window
  // is complete.
  levelSequence_.store(0, std::memory_order_relaxed);
  sequenceTaken_ = 0;
}

void RigTestRender::release() {
  buffer_ = {};
  published_.reset();
  sums_ = {};
  planes_ = 0;
}

bool RigTestRender::readLevels(std::vector<float>& levels) {
  const uint64_t before = levelSequence_.load(std::memory_order_acquire);
  if ((before & 1) != 0 || before == sequenceTaken_ || !published_) return false;
  std::vector<float> read(planes_);
  for (uint32_t p = 0; p < planes_; ++p) read[p] = published_[p].load(std::memory_order_relaxed);
  // Keeps the level loads above ahead of the second counter load; without it the check could pass
  // on mixed values.
  std::atomic_thread_fence(std::memory_order_acquire);
  // A window finished while we read: these values may mix two windows.
  if (levelSequence_.load(std::memory_order_relaxed) != before) return false;
  sequenceTaken_ = before;
  levels = std::move(read);
  return true;
}

void RigTestRender::renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept {
  for (uint32_t p = 0; p < planeCount; ++p) std::memset(planes[p], 0, sizeof(float) * frames);
  const int32_t routed = routedPlane_.load(std::memory_order_relaxed);
  const size_t length = buffer_.size();
  // With no valid route the block stays silent and readFrame_ stands still, so the signal later
  // resumes where it stopped.
  if (routed >= 0 && uint32_t(routed) < planeCount && length > 0) {
    float* out = planes[routed];
    for (uint32_t i = 0; i < frames;) {
      // Copies up to the buffer's end, then wraps: with 1,000 frames, readFrame_ at 900 and a
      // block of 480, it copies 100, then 380 from the start.
      const size_t run = std::min<size_t>(frames - i, length - readFrame_);
      std::memcpy(out + i, buffer_.data() + readFrame_, sizeof(float) * run);
      i += uint32_t(run);
      readFrame_ = (readFrame_ + run) % length;
    }
  }

  // The tap: the levels of what the planes carry, window after window.
  const uint32_t measured = std::min(planeCount, planes_);
  for (uint32_t i = 0; i < frames; ++i) {
    // windowFrame_ carries over between blocks, so block size does not matter. Frames 0, 8 … 2,040
    // count, which makes 256 samples a window.
    if (windowFrame_ % tapStride == 0) {
      for (uint32_t p = 0; p < measured; ++p) sums_[p] += double(planes[p][i]) * double(planes[p][i]);
      ++windowSamples_;
    }
    if (++windowFrame_ < tapFrames) continue;
    const uint64_t sequence = levelSequence_.load(std::memory_order_relaxed);
    // The counter turns odd before any level changes and even after the last one; the first window
    // takes it from 0 over 1 to 2.
    levelSequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (uint32_t p = 0; p < planes_; ++p) {
      published_[p].store(float(std::sqrt(sums_[p] / double(windowSamples_))), std::memory_order_relaxed);
      sums_[p] = 0.0;
    }
    levelSequence_.store(sequence + 2, std::memory_order_release);
    windowFrame_ = 0;
    windowSamples_ = 0;
  }
}
