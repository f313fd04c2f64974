// A review copy of a 5-minute 48 kHz 24-bit stereo WAV (AAC-LC, 256 kbit/s, M4A)
// beside `ffmpeg -c:a aac -b:a 256k` encoding the same file to the same format
// in the same run: the ratio of the wall times (target at most 1.3). Both use
// FFmpeg's AAC encoder, so the ratio shows what reading, folding and feeding
// cost around it.
//   build/test/bench/approval/bench_approval
// TALVEN_BENCH_SECONDS sets the file's length (300 by default). sox makes the
// file, which is read once before timing and removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "approval/approval_m4a.h"
#include "support/ratio_reporter.h"

namespace {

int seconds = 300;
std::string folder;

std::string source() { return folder + "/mix.wav"; }

void talvenEncode(benchmark::State& state) {
  for (auto _ : state)
    if (!encodeApprovalM4A(QString::fromStdString(source()), QString::fromStdString(folder + "/talven.m4a"), 256)
             .isEmpty())
      state.SkipWithError("the review copy was not made");
}

void ffmpegEncode(benchmark::State& state) {
  const std::string command =
      "ffmpeg -v error -nostats -y -i '" + source() + "' -c:a aac -b:a 256k '" + folder + "/ffmpeg.m4a'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(6, std::atoi(s));
  char base[] = "/tmp/talven-bench-approval-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string make = "sox -n -r 48000 -c 2 -b 24 '" + source() + "' synth " + std::to_string(seconds) +
                           " pinknoise pinknoise vol -14dB && cat '" + source() + "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;

  benchmark::RegisterBenchmark("approvalM4A/ffmpeg", ffmpegEncode)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("approvalM4A/talven", talvenEncode)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d s stereo at 48 kHz: talven %.2f s, ffmpeg aac 256k %.2f s, ratio %.2f (target at most 1.3)\n",
              seconds, reporter.secondsOf("approvalM4A/talven"), reporter.secondsOf("approvalM4A/ffmpeg"),
              reporter.ratio("approvalM4A/talven", "approvalM4A/ffmpeg"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
