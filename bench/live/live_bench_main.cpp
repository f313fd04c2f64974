// One executable for the live benchmarks: the input's block handling and the lift's ingest.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
