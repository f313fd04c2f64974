// Render cost of moving voices with propagation delay and Doppler on, per
// 512-frame block, next to a roofline kernel measured in the same run: 16
// multiply-adds per voice-frame over the same sample memory, gain rows and
// output planes, with nothing else (no fades, no interpolation, no bookkeeping).
//
//   build/.../bench/mixer/bench_mixer [--benchmark_filter=...]
//
// Counters: us_per_block and ns_per_voice_frame of the render, the roofline's
// us_per_block, render / roofline, and the share of the block's duration
// (512 / 48 kHz = 10.67 ms) the render took.
#include "mixer/physics_settings.h"
#include "mixer/render_stats.h"
#include "mixer/shared_inputs.h"
#include "mixer/transport_values.h"
#include "mixer/voice_mixer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#if defined(TALVEN_KERNEL_CLONES) && defined(__x86_64__)
#define TALVEN_BENCH_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TALVEN_BENCH_KERNEL
#endif

namespace {

constexpr int blockFrames = 512;
constexpr int channels = 16;
constexpr int bufferCount = 256;
constexpr int64_t bufferFrames = 48'000;

TALVEN_BENCH_KERNEL
void rooflineVoice(float* const* out, const float* gains, const float* __restrict src) {
  for (int k = 0; k < channels; ++k) {
    const float g = gains[k];
    float* __restrict d = out[k];
    for (int j = 0; j < blockFrames; ++j) d[j] += g * src[j];
  }
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_MovingVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  currentTab = "create";
  worldEnabled = true;
  physicsDopplerOn = true;
  physicsDelayOn = true;
  distanceRolloff = 1.0f;
  playerLoopOn = true;

  std::vector<std::vector<float>> buffers(bufferCount, std::vector<float>(bufferFrames));
  for (int b = 0; b < bufferCount; ++b)
    for (int64_t i = 0; i < bufferFrames; ++i)
      buffers[b][static_cast<size_t>(i)] =
          0.01f * static_cast<float>(std::sin(0.001 * static_cast<double>((b + 1) * i)));

  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENVoiceMixer& m = *mixer;
  // One core: every voice is mixed on the calling thread, never by the pool.
  m.voicePool.store(nullptr, std::memory_order_release);
  std::vector<int64_t> offsets(static_cast<size_t>(voices));
  for (int i = 0; i < voices; ++i) {
    const int32_t slot = *m.allocateObject();
    auto& o = m.objects()[static_cast<size_t>(slot)];
    const auto& buffer = buffers[static_cast<size_t>(i % bufferCount)];
    o.used = true;
    o.samples = buffer.data();
    o.frameCount = bufferFrames;
    // Content ahead of the transport, so every voice reads every block.
    offsets[static_cast<size_t>(i)] = -(6'000 + (i * 37) % 2'000);
    o.offsetFrames = offsets[static_cast<size_t>(i)];
    o.z = 2.0f;
    m.keyToObject["v" + std::to_string(i)] = slot;
  }
  m.updateAudibility();
  m.maxFrames = 36'000;
  m.isPlaying = true;

  std::vector<std::vector<float>> planes(channels, std::vector<float>(blockFrames));
  std::vector<float*> out;
  for (auto& p : planes) out.push_back(p.data());
  std::vector<float> gainRows(static_cast<size_t>(voices) * channels);
  // Starts drain at up to 512 per block: let every voice start before measuring.
  while (m.pendingCommandCount() != 0) m.renderBlock(out.data(), channels, blockFrames);

  double renderTotal = 0, rooflineTotal = 0;
  int64_t blocks = 0, mixed = 0;
  for (auto _ : state) {
    // Main thread: every voice moves on a circle whose radius breathes, so
    // distance, delay and pitch change every block.
    const double t = static_cast<double>(blocks) * blockFrames / 48'000.0;
    for (int i = 0; i < voices; ++i) {
      const double a = 0.7 * t + i * 0.01;
      const double r = 2.0 + std::sin(1.3 * t + i);
      m.setPosition("v" + std::to_string(i), static_cast<float>(r * std::cos(a)), 0.0f,
                    static_cast<float>(r * std::sin(a)));
    }
    const int64_t playhead = m.masterPlayhead.load();
    const auto t0 = std::chrono::steady_clock::now();
    m.renderBlock(out.data(), channels, blockFrames);
    const auto t1 = std::chrono::steady_clock::now();
    mixed += voicesMixed.load();

    // Roofline over the same samples (at the positions the render read), the
    // same gain rows (copied, as the render's are atomics) and output planes.
    for (int i = 0; i < voices; ++i)
      for (int k = 0; k < channels; ++k)
        gainRows[static_cast<size_t>(i) * channels + static_cast<size_t>(k)] =
            m.curGain(i, k).load(std::memory_order_relaxed);
    const auto t2 = std::chrono::steady_clock::now();
    for (auto& p : planes) std::fill(p.begin(), p.end(), 0.0f);
    for (int i = 0; i < voices; ++i) {
      const auto& buffer = buffers[static_cast<size_t>(i % bufferCount)];
      const int64_t pos = playhead - offsets[static_cast<size_t>(i)] - 1'500;
      rooflineVoice(out.data(), gainRows.data() + static_cast<size_t>(i) * channels,
                    buffer.data() + pos);
    }
    benchmark::DoNotOptimize(planes[0][0]);
    const auto t3 = std::chrono::steady_clock::now();

    const double render = seconds(t0, t1);
    state.SetIterationTime(render);
    renderTotal += render;
    rooflineTotal += seconds(t2, t3);
    ++blocks;
  }
  const double renderUs = renderTotal / static_cast<double>(blocks) * 1e6;
  const double rooflineUs = rooflineTotal / static_cast<double>(blocks) * 1e6;
  state.counters["us_per_block"] = renderUs;
  state.counters["ns_per_voice_frame"] = renderUs * 1e3 / (static_cast<double>(voices) * blockFrames);
  state.counters["roofline_us"] = rooflineUs;
  state.counters["x_roofline"] = renderUs / rooflineUs;
  state.counters["block_share"] = renderUs / (blockFrames / 48'000.0 * 1e6);
  state.counters["voices_mixed"] = static_cast<double>(mixed) / static_cast<double>(blocks);
  currentTab = "welcome";
  playerLoopOn = false;
}

BENCHMARK(BM_MovingVoices)
    ->Arg(64)->Arg(256)->Arg(1'024)->Arg(4'096)->Arg(16'384)->Arg(65'536)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
