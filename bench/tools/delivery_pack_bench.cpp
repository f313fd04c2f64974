// The delivery pack's main version of six 5-minute 48 kHz 24-bit stereo stems
// (both passes: the peak and the write) beside sox mixing the same stems into
// one 24-bit file (`sox -m`, one pass); target at most 2×.
//   build/test/bench/tools/bench_delivery_pack
// TALVEN_BENCH_SECONDS sets the stems' length (300 by default). sox makes the
// stems in a folder of their own, read once before timing (so every side
// starts from the page cache) and removed at the end; each side is the mean of
// five runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "project/stem_class.h"
#include "support/ratio_reporter.h"
#include "tools/delivery/delivery_pack_engine.h"

namespace {

int seconds = 300;
std::string folder;
std::vector<std::string> paths;
std::vector<TLVDeliveryPackStem> stems;

void talvenMain(benchmark::State& state) {
  TLVDeliveryPackVersion main;
  main.name = "main";
  main.suffix = "_main";
  main.enabled = true;
  for (auto _ : state) {
    const TLVDeliveryPackResult result = writeDeliveryVersion(stems, main, folder + "/out/Song_main.wav", 24, -1.0f);
    if (!result.ok) state.SkipWithError(("the version failed: " + result.err).c_str());
  }
}

void soxMix(benchmark::State& state) {
  std::string command = "sox -D -m";
  for (const std::string& path : paths) command += " -v 1 '" + path + "'";
  command += " -b 24 '" + folder + "/out/sox_main.wav'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(5, std::atoi(s));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char base[] = "/tmp/talven-bench-delivery-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  std::string make = "mkdir -p '" + folder + "/out'";
  const int frequencies[] = {55, 110, 220, 440, 880, 1760};
  for (int i = 0; i < 6; ++i) {
    paths.push_back(folder + "/stem" + std::to_string(i) + ".wav");
    make += " && sox -D -R -n -r 48000 -c 2 -b 24 '" + paths.back() + "' synth " + std::to_string(seconds) + " sine " +
            std::to_string(frequencies[i]) + " vol -20dB && cat '" + paths.back() + "' > /dev/null";
  }
  const int status = std::system(make.c_str());
  if (status == 0) {
    stems = probeDeliveryStems(paths, {});
    benchmark::RegisterBenchmark("delivery/talven", talvenMain)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("delivery/sox", soxMix)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("six %d s stereo stems, main version: %.2f s, sox -m %.2f s, ratio %.2f (target at most 2)\n", seconds,
                reporter.secondsOf("delivery/talven"), reporter.secondsOf("delivery/sox"),
                reporter.ratio("delivery/talven", "delivery/sox"));
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return status == 0 ? 0 : 1;
}
