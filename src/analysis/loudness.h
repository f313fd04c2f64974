#pragma once
// TALVENLoudness: the BS.1770-4 meter of the system. One shared instance measures
// the mixer's output live (momentary, short-term and gated integrated loudness);
// offline jobs make their own instance, mark it `offline` and read the integrated
// value at the end.
//
// Threads: process() runs on the thread that feeds the meter (the render thread
// for the shared meter; it allocates nothing and takes no lock). integratedLUFS()
// and reset() may be called from any other thread. A reset of a live meter is a
// request that the feeding thread carries out at the start of its next block;
// until then the meter reads as empty. An offline meter resets at once.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/k_weighting.h"

// Live readings in LUFS, -70 when nothing is measured. Momentary and short-term:
// written by the shared meter on the render thread; integrated: written by the
// mixer's time driver on the main thread. Read by views on the main thread.
inline std::atomic<float> liveMomentaryLUFS{-70.0f};
inline std::atomic<float> liveShortTermLUFS{-70.0f};
inline std::atomic<float> liveIntegratedLUFS{-70.0f};

// The weights of TALVENLoudness::weights for `channels` channels by index, 1 for
// every channel beyond 16. Any thread.
std::vector<float> loudnessIndexWeights(int64_t channels);

class TALVENLoudness {
 public:
  static constexpr int64_t maxChannels = 16;
  static constexpr int64_t ringSize = 30;          // 100 ms buckets: 3 s of history
  static constexpr int64_t gateCapacity = 36'000;  // one hour of 400 ms gating blocks

  // Channel weights by index, whatever the layout: channel 4 (LFE) 0, channels 5 to 8
  // (side and rear surrounds) 1.41, all others 1.
  static constexpr std::array<float, maxChannels> weights{1, 1, 1, 0, 1.41f, 1.41f, 1.41f, 1.41f,
                                                          1, 1, 1, 1, 1, 1, 1, 1};

  TALVENLoudness();  // allocates the gating buffer once
  TALVENLoudness(const TALVENLoudness&) = delete;
  TALVENLoudness& operator=(const TALVENLoudness&) = delete;

  // The live meter; created on first use and never destroyed. The first call must not
  // be on the render thread (it allocates): whoever installs the meter into the
  // mixer calls it first.
  static TALVENLoudness& shared();

  // False for the live meter. Offline users set it right after creating their meter;
  // an offline meter publishes no live readings and resets at once.
  bool offline = false;

  // One block: `channels` non-interleaved buffers (a null buffer contributes nothing),
  // `frames` samples each, at `sampleRate` Hz. Channels beyond 16 are not measured.
  void process(const float* const* buffers, int64_t channels, int64_t frames,
               float sampleRate) noexcept;

  // Empties the measurement and sets the three live readings to -70.
  void reset() noexcept;

  // Gated integrated loudness (absolute gate -70 LUFS, relative gate -10 LU); -70
  // when nothing passes the gates. Any thread.
  float integratedLUFS() const noexcept;

  // Loudness of the last n closed 100 ms buckets (4: momentary, 30: short-term);
  // -70 when there are none. The feeding thread only.
  float recentLUFS(int64_t n) const noexcept;

 private:
  bool resetPending() const noexcept;
  void clear() noexcept;

  // Feeding thread only.
  TALVENKWeighting kw_;
  float kwRate_ = 48'000.0f;
  std::array<TALVENKFilterState, maxChannels> state_{};
  float bucketSum_ = 0;
  int64_t bucketFrames_ = 0;
  std::array<float, ringSize> ring_{};
  int64_t ringPos_ = 0;
  int64_t filled_ = 0;

  // Gating blocks: written by the feeding thread, read by integratedLUFS() on any
  // thread. An entry is stored before gateCount_ is raised (release/acquire).
  std::unique_ptr<std::atomic<float>[]> gateMS_;
  std::atomic<int64_t> gateCount_{0};

  // Reset requests: raised by reset() on any thread, carried out by the feeding thread,
  // which then publishes how many it has done.
  std::atomic<uint64_t> resetsRequested_{0};
  std::atomic<uint64_t> resetsDone_{0};
};
