// The master QC of an album, ten 3-minute 44.1 kHz 24-bit stereo files against
// "cd", beside ffmpeg measuring loudness, true peak and sample statistics
// (`ffmpeg -af ebur128=peak=true,astats -f null -`) on the same ten files one
// after another in the same run: the ratio of the wall times (target at most 1.5).
//   build/test/bench/tools/bench_master_qc
// TALVEN_BENCH_SECONDS sets the files' length (180 by default). sox makes one
// file, nine copies join it, all are read once before timing (so both sides
// start from the page cache) and removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"
#include "tools/checks/master_qc.h"

namespace {

int seconds = 180;
std::string folder;
constexpr int kFiles = 10;

std::string file(int i) { return folder + "/track" + std::to_string(i) + ".wav"; }

void masterQC(benchmark::State& state) {
  std::vector<std::string> files;
  for (int i = 0; i < kFiles; ++i) files.push_back(file(i));
  for (auto _ : state) {
    const TLVMasterQCRun run = runMasterQC(files, "cd");
    for (const TLVQCResult& r : run.results)
      if (!r.err.empty()) state.SkipWithError("a file was not measured");
    state.counters["lufs"] = run.results.front().lufs;
    state.counters["true_peak"] = run.results.front().truePeak;
  }
}

void ffmpegMeters(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kFiles; ++i) {
      const std::string command = "ffmpeg -v error -nostats -i '" + file(i) +
                                  "' -af ebur128=peak=true,astats -f null - > /dev/null 2>&1";
      if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(6, std::atoi(s));
  char base[] = "/tmp/talven-bench-masterqc-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  std::string make = "sox -n -r 44100 -c 2 -b 24 '" + file(0) + "' synth " + std::to_string(seconds) +
                     " pinknoise pinknoise vol -14dB";
  for (int i = 1; i < kFiles; ++i) make += " && cp '" + file(0) + "' '" + file(i) + "'";
  make += " && cat '" + folder + "'/*.wav > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;

  benchmark::RegisterBenchmark("masterQC/ffmpeg", ffmpegMeters)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("masterQC/talven", masterQC)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d files of %d s: talven %.2f s, ffmpeg ebur128+astats %.2f s, ratio %.2f (target at most 1.5)\n",
              kFiles, seconds, reporter.secondsOf("masterQC/talven"), reporter.secondsOf("masterQC/ffmpeg"),
              reporter.ratio("masterQC/talven", "masterQC/ffmpeg"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
