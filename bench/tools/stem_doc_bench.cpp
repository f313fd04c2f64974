// The stem doctor's analysis of a song's stems, twenty 5-minute 48 kHz 24-bit
// stereo files, beside ffmpeg measuring loudness and true peak
// (`ffmpeg -af ebur128=peak=true -f null -`) on the same files one after
// another (target at most 2), and beside reading every file once through the
// same decoder (the cost of the three passes, reported).
//   build/test/bench/tools/bench_stem_doc
// TALVEN_BENCH_SECONDS sets the files' length (300 by default). sox makes one
// file, nineteen copies join it, all are read once before timing (so every
// side starts from the page cache) and removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_file.h"
#include "support/noise_file_set.h"
#include "support/ratio_reporter.h"
#include "tools/delivery/stem_doc.h"

namespace {

benchsupport::NoiseFileSet files("stem", 20, 300);

void analyse(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < files.count(); ++i) {
      const TLVDocFile doc = stemDocAnalyzeFile(files.file(i));
      if (!doc.err.empty()) state.SkipWithError("a file was not measured");
      benchmark::DoNotOptimize(doc.lufs);
    }
}

void readOnce(benchmark::State& state) {
  constexpr int64_t kBlock = 65536;
  std::vector<std::vector<float>> planes(2, std::vector<float>(kBlock));
  float* pointers[2] = {planes[0].data(), planes[1].data()};
  for (auto _ : state)
    for (int i = 0; i < files.count(); ++i) {
      const auto reader = AudioFileReader::open(files.file(i));
      if (!reader || reader->channelCount() != 2) state.SkipWithError("a file was not read");
      while (reader && reader->read(pointers, kBlock) > 0) benchmark::DoNotOptimize(planes[0][0]);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (!files.make("pinknoise pinknoise vol -18dB")) return 1;

  benchmark::RegisterBenchmark("stemDoc/ffmpeg", [](benchmark::State& state) { files.ffmpegEbur128(state); })
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("stemDoc/readOnce", readOnce)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("stemDoc/talven", analyse)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d files of %d s: talven %.2f s, ffmpeg ebur128 %.2f s, ratio %.2f (target at most 2); "
              "reading once %.2f s, analysis / read %.2f\n",
              files.count(), files.seconds(), reporter.secondsOf("stemDoc/talven"), reporter.secondsOf("stemDoc/ffmpeg"),
              reporter.ratio("stemDoc/talven", "stemDoc/ffmpeg"), reporter.secondsOf("stemDoc/readOnce"),
              reporter.ratio("stemDoc/talven", "stemDoc/readOnce"));
  return 0;
}
