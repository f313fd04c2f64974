// The fold optimizer on a 5-minute 7.1.4 mix at 48 kHz (binaural, three-band
// limiter, 4 passes, a target the ceiling keeps out of reach so every pass runs):
// its speed in times real time (target at least 20) and the growth of the
// process's resident high-water mark (VmHWM, reset through /proc/self/clear_refs)
// over the input's size as 32-bit floats (target at most 5).
//
// Then one loudness pass of the fold, the integrated loudness of the 5-minute
// stereo buffer, beside libebur128 fed the same buffer in the same run: the ratio
// of the times (target at most 1.5) and the difference of the results.
//   build/test/bench/tools/bench_tools
// The mix is written once to the temporary folder and removed at the end.
#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "analysis/weighted_loudness.h"
#include "support/programme_file.h"
#include "tools/fold/fold_run.h"

namespace {

constexpr int kChannels = 12;
constexpr int kRate = 48000;
constexpr int64_t kSeconds = 300;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Programme-like material: per channel, noise through a 16 kHz low-pass whose
// level swells over tens of seconds, plus a bass line shared by the fronts.
std::string writeMix() {
  return writeProgrammeFile("talven_fold_bench_714.wav", kRate, kChannels, kRate * kSeconds, 0x13198A2E03707344ull,
                            [](int c, int64_t frame, double noise) {
                              const double t = static_cast<double>(frame) / kRate;
                              const double level =
                                  0.15 * std::pow(10.0, (-6 + 6 * std::sin(2 * std::numbers::pi * t / (31.0 + c))) / 20);
                              const double bass = c < 3 ? 0.2 * std::sin(2 * std::numbers::pi * 55 * t) : 0.0;
                              return level * noise + bass;
                            });
}

const std::string& mixFile() {
  static const std::string path = writeMix();
  return path;
}

long statusKB(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

TLVFoldSetup benchSetup() {
  TLVFoldSetup setup;
  setup.target = "binaural";
  setup.limitBands = true;
  setup.iterations = 4;
  setup.targetLUFS = -6;
  setup.ceilingDB = -3;
  return setup;
}

// The folded stereo of the last run, for the loudness comparison.
std::vector<float>& foldedStereo() {
  static std::vector<float> samples;
  return samples;
}

void BM_RunFold_714_5min(benchmark::State& state) {
  const std::string& path = mixFile();
  for (auto _ : state) {
    foldedStereo().clear();
    foldedStereo().shrink_to_fit();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKB("VmRSS:");
    const auto t0 = Clock::now();
    TLVFoldRun run = runFold(path, benchSetup());
    const double seconds = secondsSince(t0);
    const long grown = statusKB("VmHWM:") - before;
    if (!run.result.err.empty() || run.result.iterationsUsed != 4) state.SkipWithError("the fold did not run 4 passes");
    const double inputKB = static_cast<double>(kRate * kSeconds * kChannels) * sizeof(float) / 1024;
    state.counters["times_real_time"] = static_cast<double>(kSeconds) / seconds;
    state.counters["peak_rss_over_input"] = static_cast<double>(grown) / inputKB;
    state.counters["limited_db"] = run.result.limitedDB;
    foldedStereo() = std::move(run.samples);
  }
}

void BM_LoudnessPass_Beside_Ebur128(benchmark::State& state) {
  if (foldedStereo().empty()) foldedStereo() = runFold(mixFile(), benchSetup()).samples;
  const std::vector<float>& stereo = foldedStereo();
  for (auto _ : state) {
    auto t0 = Clock::now();
    ebur128_state* peer = ebur128_init(2, kRate, EBUR128_MODE_I);
    ebur128_add_frames_float(peer, stereo.data(), stereo.size() / 2);
    double peerLUFS = 0;
    ebur128_loudness_global(peer, &peerLUFS);
    ebur128_destroy(&peer);
    const double peerSeconds = secondsSince(t0);
    t0 = Clock::now();
    const float ours = weightedLoudnessLUFS(stereo, 2, kRate);
    const double ourSeconds = secondsSince(t0);
    state.counters["ratio_to_ebur128"] = ourSeconds / peerSeconds;
    state.counters["difference_lu"] = ours - peerLUFS;
  }
}

BENCHMARK(BM_RunFold_714_5min)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LoudnessPass_Beside_Ebur128)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(std::filesystem::temp_directory_path() / "talven_fold_bench_714.wav");
  return 0;
}
