// The club check of a 60-second 48 kHz stereo master beside sox applying the
// same 16 Linkwitz-Riley filter pairs (each edge two Butterworth sections, one
// `sox … -n stats` run per band and per crossover candidate) in the same run;
// and the true peak of the same 60 seconds in memory beside libebur128's true
// peak of the same buffer. Ratios of the wall times (targets at most 1.5).
//   build/test/bench/tools/bench_club_check
// TALVEN_BENCH_SECONDS sets the master's length (60 by default). sox makes the
// file, which is read once before timing (so both sides start from the page
// cache) and removed at the end.
#include <benchmark/benchmark.h>

#include <ebur128.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_routines.h"
#include "analysis/true_peak.h"
#include "support/ratio_reporter.h"
#include "tools/checks/club_check.h"

namespace {

int seconds = 60;
std::string folder;
std::vector<float> samples;  // the master, interleaved stereo

std::string master() { return folder + "/master.wav"; }

void clubCheck(benchmark::State& state) {
  for (auto _ : state) {
    const TLVClubResult r = runClubCheck(master(), 0, {});
    if (!r.err.empty()) state.SkipWithError("the master was not analysed");
    state.counters["correlation"] = r.corrOverall;
  }
}

// One sox run per band and per candidate: the same filters on the same file.
void soxFilterPairs(benchmark::State& state) {
  std::vector<std::string> chains;
  for (const TLVClubBandEdges& band : clubBandTable) {
    std::string chain;
    if (band.loHz > 0) chain += " highpass " + std::to_string(int(band.loHz)) + " highpass " + std::to_string(int(band.loHz));
    if (band.hiHz < 24000) chain += " lowpass " + std::to_string(int(band.hiHz)) + " lowpass " + std::to_string(int(band.hiHz));
    chains.push_back(chain);
  }
  for (const double hz : clubCrossoverCandidates)
    chains.push_back(" lowpass " + std::to_string(int(hz)) + " lowpass " + std::to_string(int(hz)));
  for (auto _ : state)
    for (const std::string& chain : chains) {
      const std::string command = "sox '" + master() + "' -n" + chain + " stats 2> /dev/null";
      if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
    }
}

void truePeak(benchmark::State& state) {
  for (auto _ : state)
    state.counters["dbtp"] = bufferTruePeakDB(samples.data(), int64_t(samples.size()), 2);
}

void ebur128TruePeak(benchmark::State& state) {
  for (auto _ : state) {
    ebur128_state* meter = ebur128_init(2, 48000, EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(meter, samples.data(), samples.size() / 2);
    double peak = 0, channel = 0;
    for (unsigned c = 0; c < 2; ++c)
      if (ebur128_true_peak(meter, c, &channel) == EBUR128_SUCCESS) peak = std::max(peak, channel);
    ebur128_destroy(&meter);
    benchmark::DoNotOptimize(peak);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(2, std::atoi(s));
  char base[] = "/tmp/talven-bench-club-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string make = "sox -n -r 48000 -c 2 -b 24 '" + master() + "' synth " + std::to_string(seconds) +
                           " pinknoise pinknoise vol -14dB && cat '" + master() + "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;
  std::optional<InterleavedPCM> pcm = readInterleavedPCM(master());
  if (!pcm) return 1;
  samples = std::move(pcm->samples);

  benchmark::RegisterBenchmark("clubCheck/sox", soxFilterPairs)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("clubCheck/talven", clubCheck)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("truePeak/libebur128", ebur128TruePeak)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
  benchmark::RegisterBenchmark("truePeak/talven", truePeak)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d s of stereo: club check %.2f s, sox's 16 filter pairs %.2f s, ratio %.2f (target at most 1.5)\n",
              seconds, reporter.secondsOf("clubCheck/talven"), reporter.secondsOf("clubCheck/sox"),
              reporter.ratio("clubCheck/talven", "clubCheck/sox"));
  std::printf("true peak of the buffer: talven %.3f s, libebur128 %.3f s, ratio %.2f (target at most 1.5)\n",
              reporter.secondsOf("truePeak/talven"), reporter.secondsOf("truePeak/libebur128"),
              reporter.ratio("truePeak/talven", "truePeak/libebur128"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
