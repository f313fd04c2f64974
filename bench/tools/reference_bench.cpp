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

#include <algorithm>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"
#include "tools/reference/ref_track.h"

namespace {

int seconds = 300;
std::string folder;
constexpr int kFiles = 9;

std::string file(int i) { return folder + "/track" + std::to_string(i) + ".wav"; }

void measureSet(benchmark::State& state) {
  std::vector<std::string> references;
  for (int i = 1; i < kFiles; ++i) references.push_back(file(i));
  for (auto _ : state) {
    const std::vector<TLVRefTrack> tracks = measureReferenceSet(file(0), references, std::nullopt, {}, 0);
    for (const TLVRefTrack& t : tracks)
      if (!t.err.empty()) state.SkipWithError("a file was not measured");
    state.counters["lufs"] = tracks.front().lufs;
    state.counters["true_peak"] = tracks.front().truePeak;
  }
}

void ffmpegEbur128(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kFiles; ++i) {
      const std::string command =
          "ffmpeg -v error -nostats -i '" + file(i) + "' -af ebur128=peak=true -f null - > /dev/null 2>&1";
      if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(6, std::atoi(s));
  char base[] = "/tmp/talven-bench-reference-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  std::string make = "sox -n -r 48000 -c 2 -b 24 '" + file(0) + "' synth " + std::to_string(seconds) +
                     " pinknoise vol -12dB";
  for (int i = 1; i < kFiles; ++i) make += " && cp '" + file(0) + "' '" + file(i) + "'";
  make += " && cat '" + folder + "'/*.wav > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;

  benchmark::RegisterBenchmark("referenceSet/ffmpeg", ffmpegEbur128)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("referenceSet/talven", measureSet)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d files of %d s: talven %.2f s, ffmpeg ebur128 %.2f s, ratio %.2f (target at most 1.5)\n", kFiles,
              seconds, reporter.secondsOf("referenceSet/talven"), reporter.secondsOf("referenceSet/ffmpeg"),
              reporter.ratio("referenceSet/talven", "referenceSet/ffmpeg"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
