// The reactive share of one motion tick: 1,000 reactive objects (four actions
// on value keys, three rules, one running three-step sequence each) among
// 10,000 tracks that are not reactive, in the motion driver's order — one bus
// snapshot, the fade step, then per track its evaluation and, for the
// reactive ones, the gain and spread they send. Reported as a share of the
// 33 ms tick at 30 Hz and as a ratio to one 128-frame period at 48 kHz
// (2.67 ms). All of it runs on the main thread; nothing of it on the render
// thread.
//
// Target: under 1 ms (under 0.4 of the period), and no allocation in a steady
// tick (counted by the tests' heap watcher; any allocation fails the benchmark).
#include "core/player_state.h"
#include "project/motion_react.h"
#include "react/action_runtime.h"
#include "react/reaction_evaluation.h"
#include "react/scene_state.h"
#include "react/trigger_bus.h"
#include "support/allocation_counter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double tick_s = 1.0 / 30;
constexpr double period_s = 128.0 / 48000;

double threadCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

ActionSequence threeSteps() {
  ActionStep move;
  move.cmd = "move";
  move.mode = "rel";
  move.to = {0.4f, 0.1f, 0.0f};
  move.beats = 8;
  move.ease = "inout";
  ActionStep gain;
  gain.cmd = "gain";
  gain.amount = 0.5;
  gain.beats = 4;
  ActionStep spread;
  spread.cmd = "spread";
  spread.amount = 0.8;
  spread.beats = 8;
  return {{move, gain, spread}};
}

std::vector<EditTrack> tracks(int reactive, int plain) {
  const char* keys[] = {"sensor.tilt.left", "env.noise", "bio.heartrate", "gps.heading.deg"};
  std::vector<EditTrack> out;
  const int count = reactive + plain;
  for (int i = 0; i < count; ++i) {
    EditTrack t;
    t.id = "trk_" + std::to_string(i);
    t.type = "spatial_object";
    if (i % 11 == 0 && reactive-- > 0) {
      t.reactive = true;
      for (int a = 0; a < 4; ++a) {
        const std::string action = "action_" + std::to_string(a);
        TlvTriggerDef def;
        def.src = keys[a];
        def.min = 0.5f;
        def.repeatN = 0;  // the sequences run until the reset
        t.triggers[action] = def;
        t.actions[action] = threeSteps();
      }
      t.react = {{"env.light", "radius", 0.5f, "lin"}, {"env.light", "gain", 0.2f, "exp"},
                 {"bio.breath", "spread", 0.3f, "log"}};
    }
    out.push_back(std::move(t));
  }
  return out;
}

void ReactiveTick(benchmark::State& state) {
  const std::vector<EditTrack> all = tracks(1000, 10000);
  TALVENTriggerBus& bus = TALVENTriggerBus::shared();
  for (const char* key : {"sensor.tilt.left", "env.noise", "bio.heartrate", "gps.heading.deg", "env.light", "bio.breath"})
    bus.set(key, 0.8f);
  for (const EditTrack& t : all) trackSpreads[t.id] = 0.2f;
  TALVENReactSnapshot snapshot;
  double time_s = 1.0;
  int64_t moved = 0;
  const auto tick = [&] {
    reactValuesSnapshot(true, snapshot);
    if (const std::optional<double> step = takeFadeStep(time_s * 1000)) TALVENSceneState::shared().advanceFades(*step);
    const auto frame = static_cast<int64_t>(time_s * 48000);
    for (const EditTrack& t : all) {
      const std::optional<StepGroupResult> r =
          evaluateTriggers(t, t.patternParams, snapshot, frame, {t.x, t.y, t.z}, 4, time_s, 120, 48000);
      if (!t.reactive) continue;
      applyRemoteGain(t.id, r);
      applyRemoteSpread(t.id, r, t.spread);
      moved += r.has_value();
    }
    time_s += tick_s;
  };
  // The four actions of every object fire on the first four ticks, each
  // aborting the one before; from then on the last one's sequence runs.
  for (int i = 0; i < 5; ++i) tick();

  double seconds = 0, cpuSeconds = 0;
  int64_t allocations = 0;
  moved = 0;
  for (auto _ : state) {
    const int64_t before = testalloc::allocationsOnThisThread();
    const double cpu0 = threadCPUSeconds();
    const auto t0 = Clock::now();
    tick();
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    cpuSeconds += threadCPUSeconds() - cpu0;
    allocations += testalloc::allocationsOnThisThread() - before;
  }
  const auto ticks = static_cast<double>(state.iterations());
  state.counters["ms_per_tick"] = seconds / ticks * 1e3;
  state.counters["tick_share"] = seconds / ticks / tick_s;
  state.counters["cpu_tick_share"] = cpuSeconds / ticks / tick_s;
  state.counters["period_ratio"] = seconds / ticks / period_s;
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / ticks;
  if (moved != 1000 * state.iterations() || static_cast<int64_t>(runningSequences().size()) != 1000)
    state.SkipWithError("not every reactive object ran its sequence");
  else if (testalloc::available && allocations != 0)
    state.SkipWithError("a tick allocated");
  resetReactRuntime();
}

}  // namespace

BENCHMARK(ReactiveTick)->Unit(benchmark::kMillisecond);
