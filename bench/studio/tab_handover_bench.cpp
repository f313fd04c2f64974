// One tab hand-over as the program wires it (the shared mixer, transport,
// package and disk streamers, live loudness meter and space monitor), with
// 1,000 objects playing in the mixer, against the 100 ms a tab change may
// take. Two directions: leaving "create" with streaming on (the disk streamer
// stops) and leaving "play" (the package streamer stops). Before each measured
// hand-over the objects are added, their voices started, their balls put on
// the space monitor and their "STR/" positions stored; none of that is timed.
//
// Like for like: the same hand-over with 0 objects, same wiring, same run, so
// the difference is what emptying 1,000 objects and their voices costs.
//   build/test/bench/studio/bench_tab_handover
#include "app/shell_scene.h"
#include "app/tab_handover.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mixer/offline_render.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "studio/wiring.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBudget_s = 0.100;

// Renders until the render side has taken every command of the main thread.
void drain(TALVENVoiceMixer& mixer) {
  while (mixer.pendingCommandCount() != 0) renderOffline(mixer, 512, 512);
}

void handover(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const auto from = static_cast<TALVENMainTab>(state.range(1));
  const TALVENMainTab to = from == TALVENMainTab::create ? TALVENMainTab::play : TALVENMainTab::create;
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  ShellSpaceMonitor& hub = spaceMonitorHub();
  wireTabHandover(mixer, TALVENMixerTransport::shared(), hub);
  streamingOn = true;
  static const std::vector<float> content(48'000, 0.01f);

  std::vector<std::pair<std::string, int64_t>> balls;
  for (int i = 0; i < objects; ++i) balls.emplace_back("STR/obj_" + std::to_string(i), i + 1);
  double seconds = 0;
  for (auto _ : state) {
    tabHandover(currentTab.load(), from);
    drain(mixer);
    for (const auto& [key, number] : balls) {
      TALVENVoiceMixer::ObjectDescription sound;
      sound.playback.samples = content.data();
      sound.playback.frameCount = static_cast<int64_t>(content.size());
      sound.z = 1.0f;
      mixer.addObject(key, sound);
      trackPositions[key] = {0.0f, 0.0f, 1.0f};
    }
    mixer.updateAudibility();
    drain(mixer);
    hub.space().rebuildObjects(balls);

    const auto t0 = Clock::now();
    tabHandover(from, to);
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    if (!mixer.objectSlots().empty()) {
      state.SkipWithError("the mixer kept objects");
      break;
    }
  }
  drain(mixer);
  state.counters["ms_per_handover"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["budget_share"] = seconds / static_cast<double>(state.iterations()) / kBudget_s;
}

BENCHMARK(handover)
    ->ArgNames({"objects", "from"})
    ->Args({1000, static_cast<int64_t>(TALVENMainTab::create)})
    ->Args({0, static_cast<int64_t>(TALVENMainTab::create)})
    ->Args({1000, static_cast<int64_t>(TALVENMainTab::play)})
    ->Args({0, static_cast<int64_t>(TALVENMainTab::play)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::puts("like for like: each hand-over with 1,000 objects beside the same hand-over with 0, same wiring, same "
            "run; budget_share is the share of 100 ms (from: 1 = create with streaming on, 3 = play)");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
