// Render cost of moving voices with propagation delay and Doppler on, per
// 512-frame block, next to a roofline kernel measured in the same run: as many
// multiply-adds per voice-frame as the render mixes (one per output channel
// whose gain is above the render's floor: 12 on the built-in 12-speaker layout,
// 16 on a 16-speaker rig) over the same sample memory, gain rows and output
// planes, with nothing else (no ramp, fades, interpolation or bookkeeping).
// Both layouts are measured.
//
//   build/.../bench/mixer/bench_mixer [--benchmark_filter=...]
//
// Counters: us_per_block and ns_per_voice_frame of the render, the roofline's
// us_per_block and its multiply-adds per voice-frame, render / roofline, and
// the share of the block's duration (512 / 48 kHz = 10.67 ms) the render took,
// all in CPU time of the one thread that runs both.
#include "core/rig_state.h"
#include "mixer/physics_settings.h"
#include "mixer/render_stats.h"
#include "mixer/shared_inputs.h"
#include "mixer/transport_values.h"
#include "mixer/voice_mixer.h"
#include "support/moving_scene.h"

#include <benchmark/benchmark.h>

#include <ctime>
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
constexpr float mixGainFloor = 0.0001f;  // the render mixes a channel only above this gain

// The channels of a voice the render mixes and their gains.
struct MixedRow {
  int channels[16];
  float gains[16];
  int count = 0;
};

TALVEN_BENCH_KERNEL
void rooflineVoice(float* const* out, const MixedRow& row, const float* __restrict src) {
  for (int i = 0; i < row.count; ++i) {
    const float g = row.gains[i];
    float* __restrict d = out[row.channels[i]];
    for (int j = 0; j < blockFrames; ++j) d[j] += g * src[j];
  }
}

// A 16-speaker rig: eight around the listener at ear height, eight above.
std::vector<TALVENRigSpeaker> sixteenSpeakers() {
  std::vector<TALVENRigSpeaker> rig;
  for (int i = 0; i < 16; ++i) {
    const double angle = 2.0 * M_PI * (i % 8) / 8.0 + (i < 8 ? 0.0 : M_PI / 8.0);
    rig.push_back({"S" + std::to_string(i + 1), i + 1, float(2.0 * std::sin(angle)), i < 8 ? 0.0f : 1.2f,
                   float(2.0 * std::cos(angle))});
  }
  return rig;
}

// CPU time of the calling thread: both kernels run on it alone, so a busy
// machine that preempts it does not count against either.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_MovingVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const bool rig16 = state.range(1) != 0;  // else the built-in 12-speaker layout
  benchsupport::useMovingSceneSettings();

  std::vector<std::vector<float>> buffers(bufferCount, std::vector<float>(bufferFrames));
  for (int b = 0; b < bufferCount; ++b)
    for (int64_t i = 0; i < bufferFrames; ++i)
      buffers[b][static_cast<size_t>(i)] =
          0.01f * static_cast<float>(std::sin(0.001 * static_cast<double>((b + 1) * i)));

  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENVoiceMixer& m = *mixer;
  if (rig16) {
    TALVEN_RIG_SPEAKERS = sixteenSpeakers();
    m.loadRig();
  }
  // One core: every voice is mixed on the calling thread, never by the pool.
  m.voicePool.store(nullptr, std::memory_order_release);
  std::vector<int64_t> offsets(static_cast<size_t>(voices));
  for (int i = 0; i < voices; ++i) {
    TALVENVoiceMixer::ObjectDescription sound;
    sound.playback.samples = buffers[static_cast<size_t>(i % bufferCount)].data();  // outlive the mixer
    sound.playback.frameCount = bufferFrames;
    // Content ahead of the transport, so every voice reads every block.
    offsets[static_cast<size_t>(i)] = -(6'000 + (i * 37) % 2'000);
    sound.playback.offsetFrames = offsets[static_cast<size_t>(i)];
    sound.z = 2.0f;
    m.addObject("v" + std::to_string(i), sound);
  }
  m.updateAudibility();
  m.maxFrames = 36'000;
  m.isPlaying = true;

  std::vector<std::vector<float>> planes(channels, std::vector<float>(blockFrames));
  std::vector<float*> out;
  for (auto& p : planes) out.push_back(p.data());
  std::vector<MixedRow> rows(static_cast<size_t>(voices));
  // Starts drain at up to 512 per block: let every voice start before measuring.
  while (m.pendingCommandCount() != 0) m.renderBlock(out.data(), channels, blockFrames);

  double renderTotal = 0, rooflineTotal = 0;
  int64_t blocks = 0, mixed = 0, macs = 0;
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
    const double t0 = threadSeconds();
    m.renderBlock(out.data(), channels, blockFrames);
    const double t1 = threadSeconds();
    mixed += voicesMixed.load();

    // Roofline over the same samples (at the positions the render read), the
    // same gains (copied, as the render's are atomics) on the channels the
    // render mixed, and the same output planes.
    for (int i = 0; i < voices; ++i) {
      MixedRow& row = rows[static_cast<size_t>(i)];
      row.count = 0;
      for (int k = 0; k < channels; ++k) {
        const float g = m.curGain(i, k).load(std::memory_order_relaxed);
        if (g > mixGainFloor) {
          row.channels[row.count] = k;
          row.gains[row.count++] = g;
        }
      }
      macs += row.count;
    }
    const double t2 = threadSeconds();
    for (auto& p : planes) std::fill(p.begin(), p.end(), 0.0f);
    for (int i = 0; i < voices; ++i) {
      const auto& buffer = buffers[static_cast<size_t>(i % bufferCount)];
      const int64_t pos = playhead - offsets[static_cast<size_t>(i)] - 1'500;
      rooflineVoice(out.data(), rows[static_cast<size_t>(i)], buffer.data() + pos);
    }
    benchmark::DoNotOptimize(planes[0][0]);
    const double t3 = threadSeconds();

    const double render = t1 - t0;
    state.SetIterationTime(render);
    renderTotal += render;
    rooflineTotal += t3 - t2;
    ++blocks;
  }
  const double renderUs = renderTotal / static_cast<double>(blocks) * 1e6;
  const double rooflineUs = rooflineTotal / static_cast<double>(blocks) * 1e6;
  state.counters["us_per_block"] = renderUs;
  state.counters["ns_per_voice_frame"] = renderUs * 1e3 / (static_cast<double>(voices) * blockFrames);
  state.counters["roofline_us"] = rooflineUs;
  state.counters["macs_per_voice_frame"] = static_cast<double>(macs) / static_cast<double>(blocks * voices);
  state.counters["x_roofline"] = renderUs / rooflineUs;
  state.counters["block_share"] = renderUs / (blockFrames / 48'000.0 * 1e6);
  state.counters["voices_mixed"] = static_cast<double>(mixed) / static_cast<double>(blocks);
  currentTab = TALVENMainTab::welcome;
  playerLoopOn = false;
  TALVEN_RIG_SPEAKERS.clear();
}

BENCHMARK(BM_MovingVoices)
    ->ArgNames({"voices", "rig16"})
    ->ArgsProduct({{64, 256, 1'024, 4'096, 16'384, 65'536}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
