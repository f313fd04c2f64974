#pragma once
// The capture thread's side of the live input: takes each IO cycle's buffer
// list, hands one interleaved block of at most 8,192 frames to the consumer and
// keeps the peak statistics the main thread shows and decides on. Built and
// freed on the main thread while no cycle runs; handleIO runs on the capture
// thread and allocates, locks and logs nothing.
#include "platform/jack_capture.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One buffer of an IO cycle: `channels` interleaved channels in `bytes` bytes.
struct TALVENInputBuffer {
  uint32_t channels = 1;
  uint32_t bytes = 0;
  const float* data = nullptr;  // nullptr: the buffer carries no data this cycle
};

// Takes each block on the capture thread; `samples` holds frames × channels
// interleaved floats, valid during the call.
class TALVENLiveConsumer {
 public:
  virtual void onBlock(int64_t frames, int64_t channels, const float* samples) noexcept = 0;

 protected:
  ~TALVENLiveConsumer() = default;
};

class TALVENLiveInIO final : public JackCaptureConsumer {
 public:
  static constexpr int64_t maxFrames = 8192;

  // The interleave buffer for channels × 8,192 frames (zeroed) and a zero peak per channel.
  explicit TALVENLiveInIO(int64_t channels);

  // Main thread; read once per cycle.
  void setConsumer(TALVENLiveConsumer* consumer) { consumer_.store(consumer, std::memory_order_release); }

  // Capture thread. A single buffer of several channels is handed on as it is;
  // otherwise every buffer is one channel, interleaved into the buffer of this
  // object for the first buffer's frames (a shorter buffer's missing frames are
  // zeros). Malformed cycles are dropped. A non-finite sample (a program that
  // sends NaN or infinity) is handed on as 0 and counted: one would otherwise
  // latch every filter behind the door.
  void handleIO(const TALVENInputBuffer* buffers, size_t count) noexcept;
  void captureBlock(const float* const* planes, uint32_t channels, uint32_t frames) noexcept override;

  // Any thread: values at most one block old.
  std::array<float, 2> levels() const;
  float peakHold() const { return peakHold_.load(std::memory_order_relaxed); }
  std::vector<float> chPeaks() const;
  uint64_t blocks() const { return blocks_.load(std::memory_order_relaxed); }
  // Non-finite samples handed on as 0 since the start.
  uint64_t nonFinite() const { return nonFinite_.load(std::memory_order_relaxed); }

 private:
  const size_t ilvCap_;
  std::unique_ptr<float[]> ilv_;
  const size_t chPeakCount_;
  std::unique_ptr<std::atomic<float>[]> chPeaks_;    // writer: capture; reader: main
  std::array<std::atomic<float>, 2> levels_{};       // writer: capture; reader: main
  std::atomic<float> peakHold_{0.0f};                // writer: capture; reader: main
  std::atomic<uint64_t> blocks_{0};                  // writer: capture; reader: main
  std::atomic<uint64_t> nonFinite_{0};               // writer: capture; reader: main
  std::atomic<TALVENLiveConsumer*> consumer_{nullptr};  // writer: main; reader: capture
  std::unique_ptr<TALVENInputBuffer[]> planeList_;   // capture only: the JACK planes as a buffer list
};
