// The half-second band levels of the reference-plus structure analysis: a
// 5-minute 48 kHz mono file read and measured in six Linkwitz-Riley bands,
// beside six sox runs applying the same chains (two Butterworth high-pass and
// two low-pass sections per band) to the same file with `-n stats`, one after
// another in the same run: the ratio of the wall times (target at most 1.5).
//   build/test/bench/tools/bench_refplus
// TALVEN_BENCH_SECONDS sets the file's length (300 by default). sox makes the
// file in a folder of its own, read once before timing (so both sides start
// from the page cache) and removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_routines.h"
#include "support/ratio_reporter.h"
#include "tools/reference/refplus_segments.h"

namespace {

int seconds = 300;
std::string file;

void bandLevels(benchmark::State& state) {
  for (auto _ : state) {
    const auto pcm = readInterleavedPCM(file);
    if (!pcm) {
      state.SkipWithError("the file was not read");
      break;
    }
    const std::vector<TLVWindowBands> levels = halfSecondBandLevels(pcm->samples, pcm->channels, pcm->sampleRate);
    if (levels.size() != size_t(seconds) * 2) state.SkipWithError("windows missing");
    benchmark::DoNotOptimize(levels.data());
  }
}

void soxChains(benchmark::State& state) {
  for (auto _ : state)
    for (const TLVStructureBand& band : structureBands) {
      const std::string low = std::to_string(int(band.lowHz)), high = std::to_string(int(band.highHz));
      const std::string command = "sox '" + file + "' -n highpass " + low + " 0.7071q highpass " + low +
                                  " 0.7071q lowpass " + high + " 0.7071q lowpass " + high +
                                  " 0.7071q stats > /dev/null 2>&1";
      if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(6, std::atoi(s));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char base[] = "/tmp/talven-bench-refplus-XXXXXX";
  if (!mkdtemp(base)) return 1;
  const std::string folder = base;
  file = folder + "/mono.wav";
  const std::string make = "sox -R -n -r 48000 -c 1 -b 24 '" + file + "' synth " + std::to_string(seconds) +
                           " pinknoise vol -12dB && cat '" + file + "' > /dev/null";
  int status = std::system(make.c_str());
  if (status == 0) {
    benchmark::RegisterBenchmark("refplus/sox", soxChains)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("refplus/talven", bandLevels)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("a mono file of %d s: band levels %.2f s, six sox chains %.2f s, ratio %.2f (target at most 1.5)\n",
                seconds, reporter.secondsOf("refplus/talven"), reporter.secondsOf("refplus/sox"),
                reporter.ratio("refplus/talven", "refplus/sox"));
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return status == 0 ? 0 : 1;
}
