// Integrated loudness and true peak of a 10-minute, 16-channel file at 48 kHz and
// at 96 kHz, each measured at its own rate by measureFileLoudness, beside
// libebur128 fed by libsndfile (its usual pipeline: integrated loudness and true
// peak) and beside libsndfile's plain interleaved float decode of the same file,
// all in one run (every file read once before, so every pass reads it from the
// page cache). Targets: at most 0.1 of libebur128 and at most 1.5 of the decode.
// Besides: the K-meter reading the 48 kHz file block by block beside libebur128,
// and the live meter's cost per 512-frame block of 16 channels, as a share of the
// block's duration.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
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
// Frames per read, about 1.37 s at 48 kHz; an interleaved buffer of 16 channels then holds
// 1,048,576 floats, or 4 MiB.
constexpr int64_t kBlock = 65536;

using Clock = std::chrono::steady_clock;

// Programme-like material: per channel, noise through a 16 kHz low-pass whose level
// swells and falls over tens of seconds (a new level every 100 ms).
std::string writeBenchFile(const char* name, int rate) {
  const int64_t step = rate / 10;
  std::vector<double> level(kChannels);
  return writeProgrammeFile(name, rate, kChannels, int64_t{rate} * 600, 0x243F6A8885A308D3ull,
                            [&](int c, int64_t frame, double noise) {
                              // The level is set at frame 0 and then held for a step (4,800 frames
                              // at 48 kHz), so each channel's frames have to arrive in rising
                              // order, starting at 0.
                              if (frame % step == 0) {
                                const double t = static_cast<double>(frame) / rate;
                                // The swing is -18 to 0 dB around a gain of 0.25, so the level
                                // runs from about 0.031 to 0.25. Channel c repeats after 37 + c
                                // seconds, 37 s for the first and 52 s for the last, which keeps
                                // the channels from swelling together.
                                level[c] = 0.25 * std::pow(10.0, (-9 + 9 * std::sin(2 * std::numbers::pi * t / (37.0 + c))) / 20);
                              }
                              return level[c] * noise;
                            });
}

// Written once and read once through, so that every pass finds it in the page cache.
std::string cachedBenchFile(const char* name, int rate) {
  std::string written = writeBenchFile(name, rate);
  std::ifstream in(written, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  // The last, partial chunk makes read() fail and ends the loop, but its bytes have been read by
  // then, so the tail of the file is covered too.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
  }
  return written;
}

const std::string& benchFile() {
  // The static makes the first call write and read the file; later calls only return the path.
  // main makes that first call before the benchmarks run, which keeps the work out of their times.
  static const std::string path = cachedBenchFile("talven_loudness_bench_16ch.wav", kRate);
  return path;
}

const std::string& benchFile96k() {
  static const std::string path = cachedBenchFile("talven_loudness_bench_16ch_96k.wav", 96000);
  return path;
}

// Any rate other than 48000 gets the 96 kHz file, so a further rate in main's list needs its own
// file and a case here.
const std::string& fileAt(int rate) { return rate == kRate ? benchFile() : benchFile96k(); }

struct Reading {
  double seconds = 0, integrated = 0, truePeakDB = 0;
};
// Carries results between benchmarks: BM_Ebur128_File fills peer, and BM_Talven_File divides by
// peer.seconds, so it has to run second.
Reading peer, ours;

void BM_Ebur128_File(benchmark::State& state) {
  const std::string& path = benchFile();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // Built inside the timed span, as is the K-meter in BM_Talven_File, so both sides pay for
    // opening the file, setup, decoding and reading out the results.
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
    // The planes are not resized after this, so the pointers stay valid for all reads.
    for (auto& p : planes) at.push_back(p.data());
    int64_t got = 0;
    while ((got = file->read(at.data(), kBlock)) > 0)
      meter.process(const_cast<const float* const*>(at.data()), kChannels, got);
    // Zero means the end of the file and a negative count a failed read; both end the loop, so
    // they are told apart here.
    if (got < 0) state.SkipWithError("read failed");
    ours.integrated = meter.integratedLUFS();
    // The meter gives a linear peak: 0.5 becomes -6.02 dB, the scale of peer.truePeakDB.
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
  // 94 blocks of 512 frames are 48,128 frames, about one second of noise that the loop plays round
  // and round.
  std::vector<std::vector<float>> planes(kChannels, std::vector<float>(kFramesPerBlock * 94));
  uint64_t s = 1;
  for (auto& p : planes)
    for (float& x : p) {
      // A linear congruential step that relies on unsigned wrap-around. Its top 24 bits, divided
      // by 2^24, give 0 to just under 1, so the samples lie from -0.5 to just under 0.5.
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
  // The value is a hundredth of the block's duration in seconds. Rate and inversion turn it into
  // time per iteration divided by that value: 10.67 µs for a 10.67 ms block reads as 0.1 percent.
  state.counters["share_of_block_percent"] = benchmark::Counter(
      kFramesPerBlock / (100.0 * kRate), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// ---- per rate: measureFileLoudness beside libebur128 and libsndfile's decode ----

struct RateTimings {
  double decode = 0, ebur128 = 0, ebur128LUFS = 0, ebur128DBTP = 0;
};
// Keyed by sample rate. The decode and libebur128 benchmarks fill an entry and
// BM_MeasureFileLoudness reads it for its ratios, so they must run before it at the same rate.
std::map<int, RateTimings> atRate;

void BM_LibsndfileDecode(benchmark::State& state, int rate) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    SF_INFO info{};
    SNDFILE* file = sf_open(fileAt(rate).c_str(), SFM_READ, &info);
    std::vector<float> frames(kBlock * kChannels);
    sf_count_t got = 0, total = 0;
    while ((got = sf_readf_float(file, frames.data(), kBlock)) > 0) total += got;
    sf_close(file);
    // Keeps the frame count in use, so the compiler cannot drop the sum.
    benchmark::DoNotOptimize(total);
    atRate[rate].decode = secondsSince(t0);
  }
}

void BM_Ebur128_TruePeak(benchmark::State& state, int rate) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    SF_INFO info{};
    SNDFILE* file = sf_open(fileAt(rate).c_str(), SFM_READ, &info);
    testsignals::Ebur128Meter meter(kChannels, rate, weights916, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames(kBlock * kChannels);
    sf_count_t got = 0;
    while ((got = sf_readf_float(file, frames.data(), kBlock)) > 0)
      meter.addInterleaved(frames.data(), static_cast<size_t>(got));
    sf_close(file);
    RateTimings& t = atRate[rate];
    t.ebur128LUFS = meter.integrated();
    t.ebur128DBTP = meter.truePeakDB();
    t.ebur128 = secondsSince(t0);
  }
  state.counters["LUFS"] = atRate[rate].ebur128LUFS;
  state.counters["dBTP"] = atRate[rate].ebur128DBTP;
}

void BM_MeasureFileLoudness(benchmark::State& state, int rate) {
  TALVENLoudnessResult result;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    result = measureFileLoudness(fileAt(rate));
    seconds = secondsSince(t0);
  }
  // An error arrives as text in the result, and is checked after the loop to stay outside the
  // measured time.
  if (!result.err.empty()) state.SkipWithError(result.err.c_str());
  const RateTimings& t = atRate[rate];
  state.counters["LUFS"] = result.lufs;
  state.counters["LUFS_difference"] = result.lufs - t.ebur128LUFS;
  state.counters["dBTP_difference"] = result.truePeakDB - t.ebur128DBTP;
  state.counters["ratio_to_ebur128"] = seconds / t.ebur128;
  state.counters["ratio_to_libsndfile_decode"] = seconds / t.decode;
}

}  // namespace

// One pass over ten minutes of audio is long enough to time. Wall time matches the steady clock
// behind the ratios. This line stays above BM_Talven_File because benchmarks run in order of
// registration.
BENCHMARK(BM_Ebur128_File)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Talven_File)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LiveMeter_Block512x16)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // Within a rate the two yardsticks are registered before measureFileLoudness, which divides by
  // their times. The suffix, such as _48k, keeps the names apart.
  for (int rate : {kRate, 96000}) {
    const std::string suffix = "_" + std::to_string(rate / 1000) + "k";
    benchmark::RegisterBenchmark(("BM_LibsndfileDecode" + suffix).c_str(), BM_LibsndfileDecode, rate)
        ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
    benchmark::RegisterBenchmark(("BM_Ebur128_TruePeak" + suffix).c_str(), BM_Ebur128_TruePeak, rate)
        ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
    benchmark::RegisterBenchmark(("BM_MeasureFileLoudness_TruePeak" + suffix).c_str(), BM_MeasureFileLoudness, rate)
        ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  // Both files are made before any timing starts.
  benchFile();
  benchFile96k();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With an error code, a failed removal does not throw, so cleaning up cannot change the exit
  // status.
  std::error_code ec;
  // These names repeat the ones in benchFile and benchFile96k and have to change with them.
  std::filesystem::remove(std::filesystem::temp_directory_path() / "talven_loudness_bench_16ch.wav", ec);
  std::filesystem::remove(std::filesystem::temp_directory_path() / "talven_loudness_bench_16ch_96k.wav", ec);
  return 0;
}
