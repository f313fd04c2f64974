// The slicer's scan of a one-hour 48 kHz 24-bit stereo recording (ten seconds
// of tone, five of silence, over and over) beside ffmpeg's silence detector
// at the same threshold and minimum silence (-60 dB, 0.3 s; target at most
// 1×) and beside one plain read of the file through the same reader in the
// same blocks (target at most 1.3×).
//   build/test/bench/tools/bench_slicer
// TALVEN_BENCH_SECONDS sets the recording's length (3600 by default). sox
// makes it in a folder of its own, read once before timing (so every side
// starts from the page cache) and removed at the end; each side is the mean
// of five runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_file.h"
#include "support/ratio_reporter.h"
#include "tools/delivery/slicer.h"

namespace {

int seconds = 3600;
std::string folder;
std::string recording;
size_t expectedCuts = 0;

void scan(benchmark::State& state) {
  for (auto _ : state) {
    const TLVCutJob job = scanRecording(recording, TLVCutSetup{});
    if (!job.err.empty() || job.cuts.size() != expectedCuts) state.SkipWithError("the scan went wrong");
    benchmark::DoNotOptimize(job.cuts.data());
  }
}

void plainRead(benchmark::State& state) {
  for (auto _ : state) {
    const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(recording);
    if (!reader) state.SkipWithError("the file was not read");
    std::vector<std::vector<float>> planes(2, std::vector<float>(65536));
    float* pointers[] = {planes[0].data(), planes[1].data()};
    int64_t frames = 0;
    for (int64_t got; (got = reader->read(pointers, 65536)) > 0;) frames += got;
    if (frames != reader->length()) state.SkipWithError("the read ended early");
    benchmark::DoNotOptimize(planes[0].data());
  }
}

void ffmpegSilences(benchmark::State& state) {
  const std::string command = "ffmpeg -nostdin -hide_banner -nostats -i '" + recording +
                              "' -af silencedetect=n=-60dB:d=0.3 -f null - > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(15, std::atoi(s));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char base[] = "/tmp/talven-bench-slicer-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  recording = folder + "/take.wav";
  const int units = seconds / 15;
  expectedCuts = size_t(units);
  const std::string unit = folder + "/unit.wav";
  const std::string make = "sox -R -n -r 48000 -c 2 -b 24 '" + unit + "' synth 10 sine 440 vol -12dB pad 0 5 && sox '" +
                           unit + "' '" + recording + "' repeat " + std::to_string(units - 1) + " && cat '" + recording +
                           "' > /dev/null";
  int status = std::system(make.c_str());
  if (status == 0) {
    benchmark::RegisterBenchmark("slicer/plainRead", plainRead)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("slicer/talven", scan)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("slicer/ffmpeg", ffmpegSilences)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("a %d s stereo recording: scan %.2f s, ffmpeg silencedetect %.2f s, ratio %.2f (target at most 1); "
                "one plain read %.2f s, ratio %.2f (target at most 1.3; in CPU time %.3f s against %.3f s, %.2f)\n",
                seconds, reporter.secondsOf("slicer/talven"), reporter.secondsOf("slicer/ffmpeg"),
                reporter.ratio("slicer/talven", "slicer/ffmpeg"), reporter.secondsOf("slicer/plainRead"),
                reporter.ratio("slicer/talven", "slicer/plainRead"), reporter.cpuSecondsOf("slicer/talven"),
                reporter.cpuSecondsOf("slicer/plainRead"),
                reporter.cpuSecondsOf("slicer/talven") / reporter.cpuSecondsOf("slicer/plainRead"));
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return status == 0 ? 0 : 1;
}
