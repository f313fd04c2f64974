// Cost of the motion patterns on the main thread's motion tick.
//
// PatternPosition: patternPosition over every closed-form id the catalogue
// shows (resolved first, as callers do) and the base ids only aliases show, at
// 16 phases, with stretch, all three tilts and offsets on. In the same run and
// the same loop shape, one sinf and one cosf per call of the same angles: the
// ratio says how many sine/cosine pairs one placed figure costs.
//
// AdvanceStateful: one motion tick of 4,096 tracks running the sixteen stateful
// generators in turn, each credited 1/30 s (four steps of 1/120 s), as a share
// of the 33 ms tick at the default 30 Hz.
//
// Both count the allocations of the measured loops (the tests' heap watcher);
// any allocation fails the benchmark.
#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"
#include "project/pattern_store.h"
#include "support/allocation_counter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

PatternParams placement() {
  PatternParams q;
  q.radius = 0.8f, q.height = 0.2f, q.dir = 1, q.offX = 0.1f, q.offZ = -0.3f;
  q.tiltX = 15, q.tiltY = -30, q.tiltZ = 10, q.stretchX = 1.2f, q.stretchY = 0.8f;
  return q;
}

std::vector<TALVENResolvedPattern> closedFormIds() {
  std::vector<TALVENResolvedPattern> ids;
  const PatternParams q = placement();
  for (const TALVENPatternCategory& category : patternCatalogue())
    for (std::string_view id : category.ids)
      if (!isStatefulPattern(id)) ids.push_back(resolvePattern(id, q));
  for (std::string_view id : {"lissajous", "rose", "hypo", "hypo3d", "trochoid", "star"}) ids.push_back({id, q});
  return ids;
}

void failOnAllocation(benchmark::State& state, int64_t allocations) {
  state.counters["allocations"] = static_cast<double>(allocations);
  if (testalloc::available && allocations != 0) state.SkipWithError("the measured loop allocated");
}

void PatternPosition(benchmark::State& state) {
  const std::vector<TALVENResolvedPattern> ids = closedFormIds();
  float phases[16];
  for (int k = 0; k < 16; ++k) phases[k] = (static_cast<float>(k) + 0.37f) / 16;
  const size_t calls = ids.size() * 16;
  double patternNs = 0, sinCosNs = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = testalloc::allocationsOnThisThread();
    const auto t0 = Clock::now();
    for (const TALVENResolvedPattern& id : ids)
      for (float p : phases) benchmark::DoNotOptimize(patternPosition(id.id, id.params, p));
    const auto t1 = Clock::now();
    allocations += testalloc::allocationsOnThisThread() - before;
    for (const TALVENResolvedPattern& id : ids)
      for (float p : phases) {
        const float angle = p * patternTurn * id.params.dir;
        benchmark::DoNotOptimize(std::sin(angle));
        benchmark::DoNotOptimize(std::cos(angle));
      }
    const auto t2 = Clock::now();
    const double pattern = std::chrono::duration<double>(t1 - t0).count();
    patternNs += pattern * 1e9;
    sinCosNs += std::chrono::duration<double>(t2 - t1).count() * 1e9;
    state.SetIterationTime(pattern);
  }
  const double total = static_cast<double>(calls) * static_cast<double>(state.iterations());
  state.counters["ns_per_call"] = patternNs / total;
  state.counters["sincos_ns_per_call"] = sinCosNs / total;
  state.counters["ratio"] = patternNs / sinCosNs;
  failOnAllocation(state, allocations);
}

void AdvanceStateful(benchmark::State& state) {
  const int tracks = static_cast<int>(state.range(0));
  constexpr float tick = 0.033333335f;
  constexpr double tickSeconds = 1.0 / 30.0;
  const std::span<const std::string_view> generators = statefulPatternIds();
  std::vector<std::string> trackIds;
  for (int i = 0; i < tracks; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "trk_%08x", static_cast<unsigned>(i) * 2654435761u);
    trackIds.emplace_back(id);
  }
  const PatternParams q = placement();
  TALVENPatternStore store;
  // The first tick stores every track's state; the measured ticks rewrite them.
  for (int i = 0; i < tracks; ++i)
    advanceStatefulPattern(store, trackIds[i], generators[i % generators.size()], q, 0, tick);
  int64_t ticks = 0, allocations = 0;
  double seconds = 0;
  for (auto _ : state) {
    const int64_t before = testalloc::allocationsOnThisThread();
    const int64_t beat = ++ticks / 15;  // 120 bpm at 30 ticks per second
    const auto t0 = Clock::now();
    for (int i = 0; i < tracks; ++i)
      benchmark::DoNotOptimize(
          advanceStatefulPattern(store, trackIds[i], generators[i % generators.size()], q, beat, tick));
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    allocations += testalloc::allocationsOnThisThread() - before;
  }
  const double perTick = seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_tick"] = perTick * 1e3;
  state.counters["tick_share"] = perTick / tickSeconds;
  failOnAllocation(state, allocations);
}

}  // namespace

BENCHMARK(PatternPosition)->UseManualTime();
BENCHMARK(AdvanceStateful)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
