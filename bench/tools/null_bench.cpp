// The null test of two 5-minute 48 kHz 24-bit stereo files (B a copy of A 300
// frames later) beside decoding both once through the same reader (target at
// most 2×), and the offset search alone (dominated by its search sample by
// sample over ±4,096 lags of a 2 s stretch) beside SciPy's `correlate` of the
// same stretch against the same window of B, timed inside Python (ratio
// reported).
//   build/test/bench/tools/bench_null
// TALVEN_BENCH_SECONDS sets the files' length (300 by default). sox makes the
// files in a folder of their own, read once before timing (so every side
// starts from the page cache) and removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_routines.h"
#include "support/ratio_reporter.h"
#include "tools/filetools/null_test.h"
#include "tools/filetools/null_test_offset.h"

namespace {

int seconds = 300;
std::string folder;
std::string fileA, fileB;
InterleavedPCM a, b;

void nullTest(benchmark::State& state) {
  for (auto _ : state) {
    const TLVNullRun run = runNullTest(fileA, fileB, true, true);
    if (!run.result.err.empty() || run.result.offset != 300) state.SkipWithError("the test failed");
    benchmark::DoNotOptimize(run.residual.data());
  }
}

void decodeBoth(benchmark::State& state) {
  for (auto _ : state) {
    const auto first = readInterleavedPCM(fileA);
    const auto second = readInterleavedPCM(fileB);
    if (!first || !second) state.SkipWithError("a file was not read");
    benchmark::DoNotOptimize(first->samples.data());
    benchmark::DoNotOptimize(second->samples.data());
  }
}

void offsetSearch(benchmark::State& state) {
  for (auto _ : state) {
    const TLVNullOffset found = findNullTestOffset(a.samples, b.samples, 2, 48000);
    if (found.offset != 300) state.SkipWithError("the offset was not found");
    benchmark::DoNotOptimize(found);
  }
}

void writeRaw(const std::string& path, const float* samples, size_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(samples), std::streamsize(count * sizeof(float)));
}

// SciPy's correlation of A's 2 s stretch (at the file's middle) against B's
// window ±4,096 around it, timed in Python over five runs; seconds per run.
double scipySeconds() {
  const std::vector<float> monoA = monoAverage(a.samples, 2);
  const std::vector<float> monoB = monoAverage(b.samples, 2);
  const size_t f = 96000, g = monoA.size() / 2, reach = 4096;
  writeRaw(folder + "/s.f32", monoA.data() + g, f);
  writeRaw(folder + "/w.f32", monoB.data() + g + 300 - reach, f + 2 * reach);
  // Not "scipy.py": the script's own folder comes first on Python's path, so that
  // name would hide the package it imports.
  const std::string script = folder + "/correlate_reference.py";
  std::ofstream(script) << "import numpy as np, scipy.signal as s, time\n"
                           "a = np.fromfile('" + folder + "/s.f32', dtype='<f4').astype(np.float64)\n"
                           "w = np.fromfile('" + folder + "/w.f32', dtype='<f4').astype(np.float64)\n"
                           "t = time.perf_counter()\n"
                           "for _ in range(5): c = s.correlate(w, a, mode='valid')\n"
                           "print((time.perf_counter() - t) / 5)\n";
  FILE* pipe = popen(("/usr/bin/python3 '" + script + "'").c_str(), "r");
  if (!pipe) return NAN;
  double value = NAN;
  if (std::fscanf(pipe, "%lf", &value) != 1) value = NAN;
  pclose(pipe);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(6, std::atoi(s));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char base[] = "/tmp/talven-bench-null-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  fileA = folder + "/a.wav";
  fileB = folder + "/b.wav";
  const std::string make = "sox -R -n -r 48000 -c 2 -b 24 '" + fileA + "' synth " + std::to_string(seconds) +
                           " pinknoise sine 440 vol -18dB && sox '" + fileA + "' '" + fileB + "' pad 300s && cat '" +
                           folder + "'/*.wav > /dev/null";
  int status = std::system(make.c_str());
  const auto first = readInterleavedPCM(fileA);
  const auto second = readInterleavedPCM(fileB);
  if (status == 0 && first && second) {
    a = *first;
    b = *second;
    benchmark::RegisterBenchmark("null/decodeBoth", decodeBoth)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("null/talven", nullTest)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("null/offsetSearch", offsetSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double scipy = scipySeconds();
    std::printf("two files of %d s: null test %.2f s, decoding both %.2f s, ratio %.2f (target at most 2); "
                "offset search %.3f s, SciPy correlate of the same stretch %.3f s, ratio %.2f\n",
                seconds, reporter.secondsOf("null/talven"), reporter.secondsOf("null/decodeBoth"),
                reporter.ratio("null/talven", "null/decodeBoth"), reporter.secondsOf("null/offsetSearch"), scipy,
                reporter.secondsOf("null/offsetSearch") / scipy);
  } else {
    status = 1;
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return status == 0 ? 0 : 1;
}
