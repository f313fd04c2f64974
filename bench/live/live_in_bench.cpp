// Cost of the live input's block handling for a 16-channel device delivering
// 16 separate 512-frame buffers: interleaving, per-channel peaks and the
// consumer call, next to a plain interleaving copy of the same buffers
// measured in the same run (the least any handling must do).
//
//   build/.../bench/live/bench_live
//
// Counters: us_per_block, and the share of the block's duration
// (512 / 48 kHz = 10.67 ms) it took, in percent; the target is below 0.5 %.
#include "live/live_in_io.h"
#include "support/block_cost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int channels = 16;
constexpr int frames = 512;
constexpr double periodSeconds = frames / 48'000.0;

struct Sink final : TALVENLiveConsumer {
  float last = 0.0f;
  void onBlock(int64_t n, int64_t c, const float* s) noexcept override { last = s[(n - 1) * c]; }
};

std::vector<std::vector<float>> planes() {
  std::vector<std::vector<float>> result(channels, std::vector<float>(frames));
  for (int c = 0; c < channels; ++c)
    for (int k = 0; k < frames; ++k) result[size_t(c)][size_t(k)] = float((k * 31 + c * 7) % 997) / 997.0f - 0.5f;
  return result;
}

void handleIOOf16SeparateBuffers(benchmark::State& state) {
  const auto input = planes();
  std::vector<TALVENInputBuffer> buffers;
  for (const auto& plane : input) buffers.push_back({1, frames * sizeof(float), plane.data()});
  TALVENLiveInIO io(channels);
  Sink sink;
  io.setConsumer(&sink);
  for (auto _ : state) {
    io.handleIO(buffers.data(), buffers.size());
    benchmark::DoNotOptimize(sink.last);
  }
  reportBlockCost(state, periodSeconds);
}

void plainInterleaveOf16Buffers(benchmark::State& state) {
  const auto input = planes();
  std::vector<float> interleaved(size_t(channels) * frames);
  for (auto _ : state) {
    for (int c = 0; c < channels; ++c)
      for (int k = 0; k < frames; ++k) interleaved[size_t(k * channels + c)] = input[size_t(c)][size_t(k)];
    benchmark::DoNotOptimize(interleaved.data());
    benchmark::ClobberMemory();
  }
  reportBlockCost(state, periodSeconds);
}

}  // namespace

BENCHMARK(handleIOOf16SeparateBuffers);
BENCHMARK(plainInterleaveOf16Buffers);
