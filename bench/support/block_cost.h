#pragma once
// Counters for a benchmark whose iteration handles one audio block: the
// microseconds a block takes, and that time as a percentage of the block's
// period at the device rate. Header only.
#include <benchmark/benchmark.h>

inline void reportBlockCost(benchmark::State& state, double periodSeconds) {
  const auto perBlock = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
  state.counters["us_per_block"] = benchmark::Counter(1e-6, perBlock);
  state.counters["period_pct"] = benchmark::Counter(periodSeconds / 100.0, perBlock);
}
