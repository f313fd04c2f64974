// The reference comparison's measurement of a set, a master and 8 references of
// 5 minutes of stereo pink noise at 48 kHz without a codec, beside ffmpeg's
// ebur128 filter with true peak (`ffmpeg -af ebur128=peak=true -f null -`) run
// on the same nine files one after another in the same run: the ratio of the
// wall times (target at most 1.5).
//   build/test/bench/tools/bench_reference
// TALVEN_BENCH_SECONDS sets the files' length (300 by default). sox makes one
// file, eight copies join it, all are read once before timing (so both sides
// start from the page cache) and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/noise_file_set.h"
#include "support/ratio_reporter.h"
#include "tools/reference/ref_track.h"

namespace {

benchsupport::NoiseFileSet files("track", 9, 300);

void measureSet(benchmark::State& state) {
  std::vector<std::string> references;
  for (int i = 1; i < files.count(); ++i) references.push_back(files.file(i));
  for (auto _ : state) {
    const std::vector<TLVRefTrack> tracks = measureReferenceSet(files.file(0), references, std::nullopt, {}, 0);
    for (const TLVRefTrack& t : tracks)
      if (!t.err.empty()) state.SkipWithError("a file was not measured");
    state.counters["lufs"] = tracks.front().lufs;
    state.counters["true_peak"] = tracks.front().truePeak;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!files.make("pinknoise vol -12dB")) return 1;

  benchmark::RegisterBenchmark("referenceSet/ffmpeg", [](benchmark::State& state) { files.ffmpegEbur128(state); })
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("referenceSet/talven", measureSet)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d files of %d s: talven %.2f s, ffmpeg ebur128 %.2f s, ratio %.2f (target at most 1.5)\n",
              files.count(), files.seconds(), reporter.secondsOf("referenceSet/talven"), reporter.secondsOf("referenceSet/ffmpeg"),
              reporter.ratio("referenceSet/talven", "referenceSet/ffmpeg"));
  return 0;
}
