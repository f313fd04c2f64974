// Integrated loudness and true peak of a 10-minute, 16-channel, 48 kHz file: the
// K-meter reading through the system's audio-file layer, beside libebur128 fed by
// libsndfile (its usual pipeline), in the same run on the same file. The last
// benchmark reports the ratio of the two times and the difference of the results.
// Also the live meter's cost per 512-frame block of 16 channels, as a share of the
// block's duration.
//
// A 10-minute, 16-channel, 96 kHz file measured at its own rate by
// measureFileLoudness (integrated loudness and sample peak), beside a plain
// decode of the same file through the same audio-file layer, and beside
// libebur128 fed by libsndfile, once with the same work (integrated loudness and
// sample peak) and once in its usual pipeline with true peak, all in one run on
// one file (read once before, so every pass reads it from the page cache).
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "analysis/file_loudness.h"
#include "analysis/k_meter.h"
#include "analysis/loudness.h"
#include "analysis/render_loudness.h"
#include "platform/audio_file.h"
#include "support/programme_file.h"

namespace {

constexpr int kChannels = 16;
constexpr int kRate = 48000;
constexpr int64_t kBlock = 65536;

using Clock = std::chrono::steady_clock;

// Programme-like material: per channel, noise through a 16 kHz low-pass whose level
// swells and falls over tens of seconds (a new level every 100 ms).
std::string writeBenchFile(const char* name, int rate) {
  const int64_t step = rate / 10;
  std::vector<double> level(kChannels);
  return writeProgrammeFile(name, rate, kChannels, int64_t{rate} * 600, 0x243F6A8885A308D3ull,
                            [&](int c, int64_t frame, double noise) {
                              if (frame % step == 0) {
                                const double t = static_cast<double>(frame) / rate;
                                level[c] = 0.25 * std::pow(10.0, (-9 + 9 * std::sin(2 * std::numbers::pi * t / (37.0 + c))) / 20);
                              }
                              return level[c] * noise;
                            });
}

const std::string& benchFile() {
  static const std::string path = writeBenchFile("talven_loudness_bench_16ch.wav", kRate);
  return path;
}

// The 96 kHz file, read once through so that every pass finds it in the page cache.
const std::string& benchFile96k() {
  static const std::string path = [] {
    std::string written = writeBenchFile("talven_loudness_bench_16ch_96k.wav", 96000);
    std::ifstream in(written, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
    }
    return written;
  }();
  return path;
}

struct Reading {
  double seconds = 0, integrated = 0, truePeakDB = 0;
};
Reading peer, ours;

void BM_Ebur128_File(benchmark::State& state) {
  const std::string& path = benchFile();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    testsignals::Ebur128Meter meter(kChannels, kRate, weights916, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames(kBlock * kChannels);
    sf_count_t got = 0;
    while ((got = sf_readf_float(file, frames.data(), kBlock)) > 0)
      meter.addInterleaved(frames.data(), static_cast<size_t>(got));
    peer.integrated = meter.integrated();
    peer.truePeakDB = meter.truePeakDB();
    sf_close(file);
    peer.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["LUFS"] = peer.integrated;
  state.counters["dBTP"] = peer.truePeakDB;
}

void BM_Talven_File(benchmark::State& state) {
  const std::string& path = benchFile();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto file = AudioFileReader::open(path);
    TALVENKMeter meter(kChannels, weights916, kRate);
    std::vector<std::vector<float>> planes(kChannels, std::vector<float>(kBlock));
    std::vector<float*> at;
    for (auto& p : planes) at.push_back(p.data());
    int64_t got = 0;
    while ((got = file->read(at.data(), kBlock)) > 0)
      meter.process(const_cast<const float* const*>(at.data()), kChannels, got);
    if (got < 0) state.SkipWithError("read failed");
    ours.integrated = meter.integratedLUFS();
    ours.truePeakDB = 20 * std::log10(meter.truePeak());
    ours.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["LUFS"] = ours.integrated;
  state.counters["dBTP"] = ours.truePeakDB;
  state.counters["ratio_to_ebur128"] = ours.seconds / peer.seconds;
  state.counters["LUFS_difference"] = ours.integrated - peer.integrated;
  state.counters["dBTP_difference"] = ours.truePeakDB - peer.truePeakDB;
}

void BM_LiveMeter_Block512x16(benchmark::State& state) {
  constexpr int kFramesPerBlock = 512;
  std::vector<std::vector<float>> planes(kChannels, std::vector<float>(kFramesPerBlock * 94));
  uint64_t s = 1;
  for (auto& p : planes)
    for (float& x : p) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      x = static_cast<float>(static_cast<double>(s >> 40) / 16777216.0 - 0.5);
    }
  TALVENLoudness& meter = TALVENLoudness::shared();
  std::vector<const float*> at(kChannels);
  int64_t block = 0;
  for (auto _ : state) {
    const int64_t offset = (block++ % 94) * kFramesPerBlock;
    for (int c = 0; c < kChannels; ++c) at[c] = planes[c].data() + offset;
    meter.process(at.data(), kChannels, kFramesPerBlock, kRate);
  }
  state.counters["share_of_block_percent"] = benchmark::Counter(
      kFramesPerBlock / (100.0 * kRate), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- 96 kHz at its own rate ----

struct Timing {
  double seconds = 0;
};
Timing decode96k, ebur128Same96k, ebur128TruePeak96k;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_PlainDecode_96k(benchmark::State& state) {
  const std::string& path = benchFile96k();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto file = AudioFileReader::open(path);
    std::vector<std::vector<float>> planes(kChannels, std::vector<float>(16384));
    std::vector<float*> at;
    for (auto& p : planes) at.push_back(p.data());
    int64_t got = 0, frames = 0;
    while ((got = file->read(at.data(), 16384)) > 0) frames += got;
    if (got < 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(frames);
    decode96k.seconds = secondsSince(t0);
  }
}

double ebur128Pass(const std::string& path, int mode, double& lufs) {
  const auto t0 = Clock::now();
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  testsignals::Ebur128Meter meter(kChannels, info.samplerate, weights916, mode);
  std::vector<float> frames(kBlock * kChannels);
  sf_count_t got = 0;
  while ((got = sf_readf_float(file, frames.data(), kBlock)) > 0)
    meter.addInterleaved(frames.data(), static_cast<size_t>(got));
  lufs = meter.integrated();
  sf_close(file);
  return secondsSince(t0);
}

void BM_Ebur128_SamplePeak_96k(benchmark::State& state) {
  double lufs = 0;
  for (auto _ : state) ebur128Same96k.seconds = ebur128Pass(benchFile96k(), EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK, lufs);
  state.counters["LUFS"] = lufs;
}

void BM_Ebur128_TruePeak_96k(benchmark::State& state) {
  double lufs = 0;
  for (auto _ : state) ebur128TruePeak96k.seconds = ebur128Pass(benchFile96k(), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK, lufs);
  state.counters["LUFS"] = lufs;
}

void BM_MeasureFileLoudness_96k(benchmark::State& state) {
  TALVENLoudnessResult result;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    result = measureFileLoudness(benchFile96k());
    seconds = secondsSince(t0);
  }
  if (!result.err.empty()) state.SkipWithError(result.err.c_str());
  state.counters["LUFS"] = result.lufs;
  state.counters["ratio_to_plain_decode"] = seconds / decode96k.seconds;
  state.counters["ratio_to_ebur128_same_work"] = seconds / ebur128Same96k.seconds;
  state.counters["ratio_to_ebur128_true_peak"] = seconds / ebur128TruePeak96k.seconds;
}

}  // namespace

BENCHMARK(BM_Ebur128_File)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Talven_File)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LiveMeter_Block512x16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDecode_96k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Ebur128_SamplePeak_96k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Ebur128_TruePeak_96k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeasureFileLoudness_96k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove(std::filesystem::temp_directory_path() / "talven_loudness_bench_16ch.wav", ec);
  std::filesystem::remove(std::filesystem::temp_directory_path() / "talven_loudness_bench_16ch_96k.wav", ec);
  return 0;
}
