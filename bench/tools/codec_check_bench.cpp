// The codec check of a 60-second 48 kHz stereo master with "apple" (AAC 256),
// "spotify_vh" (Vorbis 320) and "ytm_normal" (Opus 128), beside ffmpeg doing the
// same three encodes and decodes (aac, libvorbis, libopus, each encoded to a
// file and decoded to nothing) in the same run: the ratio of the wall times
// (target at most 1.5).
//   build/test/bench/tools/bench_codec_check
// TALVEN_BENCH_SECONDS sets the master's length (60 by default). sox makes the
// file, which is read once before timing (so both sides start from the page
// cache) and removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"
#include "tools/checks/codec_check.h"

namespace {

int seconds = 60;
std::string folder;

std::string master() { return folder + "/master.wav"; }

void codecCheck(benchmark::State& state) {
  std::vector<TLVCodecPreset> presets;
  for (const char* id : {"apple", "spotify_vh", "ytm_normal"}) presets.push_back(*findCodecPreset(id));
  for (auto _ : state) {
    const std::vector<TLVCodecResult> results = runCodecCheck(master(), presets, {}, 0);
    for (const TLVCodecResult& r : results)
      if (!r.err.empty()) state.SkipWithError("a preset was not compared");
    state.counters["delta_apple_db"] = results.front().deltaRMSDB;
  }
}

void ffmpegRoundTrips(benchmark::State& state) {
  const struct {
    const char* codec;
    const char* rate;
    const char* file;
  } encodes[] = {{"aac", "256k", "out.m4a"}, {"libvorbis", "320k", "out.ogg"}, {"libopus", "128k", "out.opus"}};
  for (auto _ : state)
    for (const auto& each : encodes) {
      const std::string coded = folder + "/" + each.file;
      const std::string command = "ffmpeg -v error -nostats -y -i '" + master() + "' -c:a " + each.codec + " -b:a " +
                                  each.rate + " '" + coded + "' && ffmpeg -v error -nostats -i '" + coded +
                                  "' -f f32le - > /dev/null";
      if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(2, std::atoi(s));
  char base[] = "/tmp/talven-bench-codec-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string make = "sox -n -r 48000 -c 2 -b 24 '" + master() + "' synth " + std::to_string(seconds) +
                           " pinknoise pinknoise vol -14dB && cat '" + master() + "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;

  benchmark::RegisterBenchmark("codecCheck/ffmpeg", ffmpegRoundTrips)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("codecCheck/talven", codecCheck)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d s of stereo, three presets: talven %.2f s, ffmpeg encode+decode %.2f s, ratio %.2f (target at most 1.5)\n",
              seconds, reporter.secondsOf("codecCheck/talven"), reporter.secondsOf("codecCheck/ffmpeg"),
              reporter.ratio("codecCheck/talven", "codecCheck/ffmpeg"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
