// One tick of 1,000 running step sequences, as a share of the 33 ms tick at
// the default 30 Hz. Each sequence has one group of three steps that runs for
// eight beats and starts over (a relative move, a gain fade and a parameter
// fade), so the measured ticks cross group ends and new passes as a long
// reaction does; the objects' sequences start at different samples. Measured
// twice in the same run: the moves without jitter and with it (three hashes of
// the seed per move and tick).
//
// Target: under 1 % of the tick. The share is given by the wall clock
// (tick_share) and by the thread's CPU time (cpu_tick_share), which a busy
// machine inflates less. Allocations per measured tick are counted by the
// tests' heap watcher; without jitter any allocation fails the benchmark.
#include "react/action_runtime.h"
#include "support/allocation_counter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double tick_s = 1.0 / 30;
constexpr int64_t samplesPerTick = 1600;
constexpr int sequenceCount = 1000;

double threadCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

ActionSequence threeSteps(float jitter) {
  ActionStep move;
  move.cmd = "move";
  move.mode = "rel";
  move.to = {0.5f, 0.25f, 0.0f};
  move.jitter = jitter;
  move.beats = 8;
  move.ease = "inout";
  ActionStep gain;
  gain.cmd = "gain";
  gain.amount = 0.3;
  gain.beats = 4;
  gain.ease = "out";
  ActionStep param;
  param.cmd = "param";
  param.paramTo = "radius";
  param.amount = 0.9;
  param.beats = 8;
  return {{move, gain, param}};
}

void RunStepGroups(benchmark::State& state) {
  const bool jitter = state.range(0) != 0;
  runningSequences().clear();
  for (int i = 0; i < sequenceCount; ++i)
    runningSequences().insert_or_assign("obj_" + std::to_string(i),
                                        startActionRuntime(threeSteps(jitter ? 0.3f : 0.0f), "sensor.shake",
                                                           -i * 97, {0.1f, 0.0f, -0.4f}, 0.8f, 0.2f, {}, 0));
  const PatternParams params;
  int64_t sample = 0;
  const auto tick = [&] {
    for (auto& [id, rt] : runningSequences()) {
      const StepGroupResult r = runStepGroup(rt, id, params, sample, {0.1f, 0.0f, -0.4f}, 0.8f, 120, 48000);
      benchmark::DoNotOptimize(r);
    }
    sample += samplesPerTick;
  };
  tick();  // every group's first tick

  double seconds = 0, cpuSeconds = 0;
  int64_t allocations = 0;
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
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / ticks;
  if (testalloc::available && !jitter && allocations != 0) state.SkipWithError("a tick allocated");
  runningSequences().clear();
}

}  // namespace

BENCHMARK(RunStepGroups)->ArgName("jitter")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

