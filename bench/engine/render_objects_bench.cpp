// Cost per frame of the render-thread objects of the speaker rig: the channel EQ
// with every stage of 16 channels on, and the binaural fold of a 16-speaker rig.
// A 48 kHz frame lasts 20,833 ns; a 512-frame block 10.7 ms.
#include "engine/binaural.h"
#include "engine/channel_fx.h"
#include "engine/rig_files.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kChannels = 16;

std::vector<std::vector<float>> noiseChannels(int frames) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<std::vector<float>> channels(kChannels, std::vector<float>(static_cast<size_t>(frames)));
  for (auto& channel : channels)
    for (float& v : channel) v = d(gen);
  return channels;
}

void ChannelFXAllStages(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  TALVENChannelFX fx;
  const std::vector<TALVENFilterSpec> stages = {{"highpass", 40, 0.7f, 0},   {"peak", 120, 2, -3},
                                                {"peak", 2500, 1, 2},        {"highshelf", 9000, 0.7f, -2},
                                                {"lowshelf", 200, 0.7f, 1}};
  for (int c = 0; c < kChannels; ++c) fx.setChannelFilters(c, stages, 48000);
  auto channels = noiseChannels(frames);
  std::vector<float*> pointers;
  for (auto& channel : channels) pointers.push_back(channel.data());
  for (auto _ : state) {
    fx.process(pointers.data(), kChannels, frames);
    benchmark::DoNotOptimize(pointers[0][0]);
  }
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BinauralFoldOf916Rig(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  std::vector<TALVENPosition> positions;
  for (const TALVENRigSpeaker& s : builtinRig916()) positions.push_back({s.x, s.y, s.z});
  TALVENBinaural binaural;
  binaural.configure(positions, 48000, 1, 1, binauralHeadRadius);
  const auto channels = noiseChannels(frames);
  std::vector<const float*> pointers;
  for (const auto& channel : channels) pointers.push_back(channel.data());
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  for (auto _ : state) {
    binaural.process(pointers.data(), kChannels, left.data(), right.data(), frames);
    benchmark::DoNotOptimize(left[0]);
  }
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(ChannelFXAllStages)->Arg(512);
BENCHMARK(BinauralFoldOf916Rig)->Arg(512);
BENCHMARK_MAIN();
