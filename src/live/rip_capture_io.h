#pragma once
// The capture thread's side of the recorder: each cycle stores the peak of
// every metered channel and pushes the recorded channels into their rings, in
// pieces of at most 4,096 frames (a longer period is split). A piece for which
// some ring lacks room is dropped for every channel, so the files stay
// aligned, and counted; so are the cycles the server reports late, in which a
// period may be missing, repeated or torn between channels. A non-finite
// sample (NaN, ±Inf) is recorded and metered as 0, and counted. Built and
// freed on the main thread while no cycle runs; captureBlock allocates, locks
// and logs nothing.
#include "live/rip_ring.h"
#include "platform/jack_capture.h"

#include <atomic>
#include <cstdint>
#include <vector>

class RipCaptureIO final : public JackCaptureConsumer {
 public:
  static constexpr uint32_t maxFrames = 4096;

  // `levels` holds one cell per device channel; no channel is recorded yet.
  RipCaptureIO(std::vector<int64_t> meterChannels, int64_t deviceChannels, std::atomic<float>* levels,
               std::atomic<uint64_t>& overruns, std::atomic<uint64_t>& lateCycles, std::atomic<uint64_t>& nonFinite);
  // Records a channel into a ring. Main thread, before the capture starts.
  void record(int64_t channel, RipChannelRing* ring) { rings_[size_t(channel)] = ring; }

  void captureBlock(const float* const* planes, uint32_t channels, uint32_t frames) noexcept override;
  void cycleLate() noexcept override { lateCycles_.fetch_add(1, std::memory_order_relaxed); }

 private:
  const std::vector<int64_t> meterChannels_;
  std::vector<RipChannelRing*> rings_;  // per device channel; nullptr: not recorded
  std::atomic<float>* const levels_;   // writer: capture; reader: main
  std::atomic<uint64_t>& overruns_;    // writer: capture; reader: main
  std::atomic<uint64_t>& lateCycles_;  // writer: JACK's notification thread; reader: main
  std::atomic<uint64_t>& nonFinite_;   // writer: capture; reader: main
  std::vector<float> finite_;          // capture only: a piece with its non-finite samples as 0
};
