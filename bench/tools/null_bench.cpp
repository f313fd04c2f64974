// The null test of two 5-minute 48 kHz 24-bit stereo files (B a copy of A 300
// frames later) beside decoding both once through the same reader (target at
// most 2×); the whole offset search on those files; and its search sample by
// sample alone, the 8,193 sums of a 2 s mono stretch of A (at the file's
// middle) against B's window ±4,096 around it, beside SciPy's `correlate` of
// the same stretch and window (mode "valid": the same 8,193 sums), timed
// inside Python (ratio reported).
//   build/test/bench/tools/bench_null
// TALVEN_BENCH_SECONDS sets the files' length (300 by default). sox makes the
// files in a folder of their own, read once before timing (so every side
// starts from the page cache) and removed at the end. One untimed null test
// runs before the timed ones, and each side is the mean of three runs. The
// allocator keeps freed memory for reuse, as in the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_routines.h"
#include "platform/memory_reuse.h"
#include "support/ratio_reporter.h"
#include "tools/filetools/null_test.h"
#include "tools/filetools/null_test_correlation.h"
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

// A's stretch and B's window for the search sample by sample.
constexpr size_t kStretch = 96000, kReach = 4096;
std::vector<float> stretch, window;

void fineSearch(benchmark::State& state) {
  for (auto _ : state) {
    const StrongestLag strongest = strongestSlidingLag(stretch, window, 0, 2 * kReach, 16);
    if (strongest.lag != int64_t(kReach)) state.SkipWithError("the lag was not found");
    benchmark::DoNotOptimize(strongest);
  }
}

void writeRaw(const std::string& path, const float* samples, size_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(samples), std::streamsize(count * sizeof(float)));
}

// SciPy's correlation of the same stretch and window, timed in Python over
// five runs; seconds per run.
double scipySeconds() {
  writeRaw(folder + "/s.f32", stretch.data(), stretch.size());
  writeRaw(folder + "/w.f32", window.data(), window.size());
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
  keepFreedMemoryForReuse();  // as the program does at start-up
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
    const std::vector<float> monoA = monoAverage(a.samples, 2);
    const std::vector<float> monoB = monoAverage(b.samples, 2);
    const size_t g = monoA.size() / 2;
    stretch.assign(monoA.begin() + ptrdiff_t(g), monoA.begin() + ptrdiff_t(g + kStretch));
    window.assign(monoB.begin() + ptrdiff_t(g + 300 - kReach), monoB.begin() + ptrdiff_t(g + 300 + kStretch + kReach));
    // One untimed run first: the first large allocations of a process cost
    // far more than later ones (the kernel finds and clears fresh huge pages),
    // and neither side should pay that alone.
    benchmark::DoNotOptimize(runNullTest(fileA, fileB, true, true).result);
    benchmark::RegisterBenchmark("null/decodeBoth", decodeBoth)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("null/talven", nullTest)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("null/offsetSearch", offsetSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("null/fineSearch", fineSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double scipy = scipySeconds();
    std::printf("two files of %d s: null test %.2f s, decoding both %.2f s, ratio %.2f (target at most 2); "
                "offset search %.3f s; its search sample by sample %.4f s, SciPy correlate of the same stretch "
                "and window %.4f s, ratio %.2f\n",
                seconds, reporter.secondsOf("null/talven"), reporter.secondsOf("null/decodeBoth"),
                reporter.ratio("null/talven", "null/decodeBoth"), reporter.secondsOf("null/offsetSearch"),
                reporter.secondsOf("null/fineSearch"), scipy, reporter.secondsOf("null/fineSearch") / scipy);
  } else {
    status = 1;
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return status == 0 ? 0 : 1;
}
