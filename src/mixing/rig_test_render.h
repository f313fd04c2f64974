#pragma once
// The speaker test's render step: loops a mono test buffer into exactly one of
// the stream's planes and measures one RMS level per plane. The main thread
// picks the plane; the render thread takes the choice at each block's start.
// Levels are gathered over tap windows of 2,048 frames from every 8th frame and
// published whole through a sequence counter that the main thread reads.
//
// Threads: configure() and the buffer belong to the main thread and change only
// while no stream runs; renderAudio() runs on the render thread and allocates,
// locks and logs nothing; route() and readLevels() are main-thread calls that
// are safe while the stream runs.
#include "platform/audio_output_backend.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class RigTestRender final : public AudioRenderCallback {
 public:
  static constexpr uint32_t tapFrames = 2048;
  static constexpr uint32_t tapStride = 8;  // every 8th frame of a tap window counts

  // Takes the looping buffer and the plane count; the plane starts silent.
  // Only while no stream renders.
  void configure(std::vector<float> buffer, uint32_t planes);
  // Drops the buffer and level storage. Only once the stream has stopped.
  void release();

  // The 0-based plane that carries the signal from the next block on; -1 for none.
  void route(int32_t plane) noexcept { routedPlane_.store(plane, std::memory_order_relaxed); }
  int32_t routedPlane() const noexcept { return routedPlane_.load(std::memory_order_relaxed); }

  // The levels of the last complete tap window when one was published since the
  // last call that returned true; false (levels untouched) when none was, or when
  // the render thread was writing them at the moment.
  bool readLevels(std::vector<float>& levels);

  const std::vector<float>& buffer() const { return buffer_; }

  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override;

 private:
  // Main thread writes while no stream runs; render thread reads.
  std::vector<float> buffer_;
  uint32_t planes_ = 0;
  std::unique_ptr<std::atomic<float>[]> published_;  // one level per plane
  std::vector<double> sums_;                         // render thread only: squares of this window

  // Render thread only.
  size_t readFrame_ = 0;
  uint32_t windowFrame_ = 0;
  uint32_t windowSamples_ = 0;

  std::atomic<int32_t> routedPlane_{-1};  // writer: main; reader: render
  // Odd while the render thread writes the levels, even when they are whole;
  // writer: render; reader: main.
  std::atomic<uint64_t> levelSequence_{0};
  uint64_t sequenceTaken_ = 0;  // main thread only
};
