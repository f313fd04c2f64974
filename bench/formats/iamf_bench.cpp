// The in-process IAMF encode of a 7.1.4 bed wrapped as ADM BWF, beside cp of
// the same file in the same run (the same bytes read and written, without the
// cut into temporal units and the loudness measurement).
//   build/test/bench/formats/bench_iamf
// TALVEN_BENCH_SECONDS sets the length of the bed (600 by default). It is made
// with sox in a temporary folder, read once before timing, and removed afterwards.
#include "formats/iamf/adm_bed.h"
#include "formats/iamf/iamf_codec.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string folder;
int seconds = 600;

std::string path(const char* name) { return folder + "/" + name; }

void encode(benchmark::State& state) {
  for (auto _ : state)
    if (!encodeIAMFInProcess(path("bed_adm.wav"), path("bed.iamf"))) state.SkipWithError("encode failed");
}

void copy(benchmark::State& state) {
  const std::string command = "cp '" + path("bed_adm.wav") + "' '" + path("copy.wav") + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(1, std::atoi(s));
  char base[] = "/tmp/talven-bench-iamf-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string make = "sox -n -r 48000 -c 12 -b 24 '" + path("bed.wav") + "' synth " + std::to_string(seconds) +
                           " pinknoise vol 0.1";
  if (std::system(make.c_str()) != 0 || !wrapBedAsADM(path("bed.wav"), "7.1.4", path("bed_adm.wav"), "bench") ||
      std::system(("cat '" + path("bed_adm.wav") + "' > /dev/null").c_str()) != 0)
    return 1;

  for (const auto& [name, run] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"bed714/cp", copy}, {"bed714/iamf-encode", encode}})
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d s: IAMF encode %.2f x cp (target at most 2)\n", seconds,
              reporter.ratio("bed714/iamf-encode", "bed714/cp"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
