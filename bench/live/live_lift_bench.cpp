// Cost of the live lift's block ingest in LIFT mode for a stereo source in
// 512-frame blocks at 48 kHz: the derived signals, LFE filter, limiter, spread
// fade and the writes into twelve rings, next to a plain copy of the block into
// twelve rings measured in the same run (the least any lift must do).
//
//   build/.../bench/live/bench_live --benchmark_filter='LiftMode|Rings'
//
// Counters: us_per_block, and the share of the block's duration
// (512 / 48 kHz = 10.67 ms) it took, in percent; the target is below 0.5 %.
#include "live/live_lift.h"
#include "live/live_ring.h"
#include "mixer/voice_mixer.h"
#include "support/block_cost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int64_t frames = 512;
constexpr double periodSeconds = double(frames) / 48'000.0;

std::vector<float> stereoBlock() {
  std::vector<float> block(size_t(2 * frames));
  for (int64_t k = 0; k < frames; ++k) {
    block[size_t(2 * k)] = 0.3f * std::sin(0.0575f * float(k));
    block[size_t(2 * k + 1)] = 0.3f * std::sin(0.0861f * float(k));
  }
  return block;
}

void ingestBlockInLiftMode(benchmark::State& state) {
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENLiveLiftPorts ports;
  ports.startInput = [](const AudioInputDevice&) { return QString(); };
  ports.stopInput = [] {};
  ports.setOnBlock = [](TALVENLiveConsumer*) {};
  ports.chPeaks = [] { return std::vector<float>{0.3f, 0.3f}; };
  ports.play = [] {};
  ports.stop = [] {};
  ports.after = [](int, std::function<void()>) {};
  TALVENLiveLift lift(*mixer, std::move(ports));
  if (!lift.start({1, "bench", 2, 48000}).isEmpty()) {
    state.SkipWithError("the lift did not start");
    return;
  }
  const std::vector<float> block = stereoBlock();
  for (int64_t fed = 0; fed < 48000; fed += frames) lift.ingestBlock(frames, 2, block.data());
  lift.serviceRequests();
  if (lift.mode() != TALVENLiveMode::lift) {
    state.SkipWithError("the lift did not decide");
    return;
  }
  for (auto _ : state) {
    lift.ingestBlock(frames, 2, block.data());
    // The reader in step, one prefill behind, as the render thread keeps it.
    mixer->masterPlayhead.store(lift.writePos() - TALVENLiveLift::kPrefill, std::memory_order_relaxed);
  }
  reportBlockCost(state, periodSeconds);
  lift.stop();
}

void plainCopyInto12Rings(benchmark::State& state) {
  TALVENLiveRingSet set(TALVENLiveMode::lift, 12, TALVENLiveLift::kRingFrames, 1);
  const std::vector<float> block = stereoBlock();
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  int64_t pos = 0;
  for (auto _ : state) {
    for (int64_t k = 0; k < frames; ++k) {
      left[size_t(k)] = block[size_t(2 * k)];
      right[size_t(k)] = block[size_t(2 * k + 1)];
    }
    for (int k = 0; k < 12; ++k) writeRing(set, k, k % 2 ? right.data() : left.data(), frames, pos);
    pos += frames;
    benchmark::ClobberMemory();
  }
  reportBlockCost(state, periodSeconds);
}

}  // namespace

BENCHMARK(ingestBlockInLiftMode);
BENCHMARK(plainCopyInto12Rings);
