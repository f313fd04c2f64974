// Streamable packages, each beside a peer in the same run; the ratios (our
// time / the peer's) are printed at the end.
//   build/test/bench/tlvd/bench_tlvd [--benchmark_min_time=…]
// read:  the whole "data.bin" (256 MiB) of a package through the parallel range
//        reader, beside `unzip -p package data.bin > /dev/null`; both from the
//        page cache, which is warmed first.
// opus:  the Opus blobs of a slice set (16 objects × 60 s in 4 s slices at
//        96 kbit/s) encoded on all cores, and on one core, beside opusenc
//        encoding the same 16 minutes of audio on one core at the same settings.
// The files live in a temporary folder that is removed afterwards.
#include "core/settings_mirrors.h"
#include "platform/dispatch.h"
#include "tlvd/delivery_reader.h"
#include "tlvd/slice_writer.h"
#include "tlvd/stored_zip.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t dataBytes = size_t{256} << 20;
constexpr int objects = 16;
constexpr int seconds = 60;
constexpr int sliceSeconds = 4;
constexpr int rate = 48000;

std::string folder;
std::string archive;
int64_t dataOffset = 0;

// Music-like material per object: a chord with slow vibrato over quiet noise.
std::vector<float> objectAudio(int object) {
  std::vector<float> out(size_t{rate} * seconds);
  uint64_t state = 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(object);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double x = 0;
    for (const double hz : {110.0, 220.0, 277.18, 329.63, 1760.0})
      x += 0.1 * std::sin(2 * std::numbers::pi * hz * (1 + 0.01 * object) * t +
                          0.3 * std::sin(2 * std::numbers::pi * 5 * t));
    state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
    x += 0.02 * (static_cast<double>((state * 0x2545F4914F6CDD1DULL) >> 40) / static_cast<double>(1 << 24) - 0.5);
    // Quantised to 16 bits so that opusenc gets exactly the same samples.
    out[i] = static_cast<float>(std::lround(std::clamp(x, -1.0, 1.0) * 32767) / 32768.0);
  }
  return out;
}

std::vector<std::vector<float>>& audio() {
  static std::vector<std::vector<float>> all = [] {
    std::vector<std::vector<float>> a;
    for (int o = 0; o < objects; ++o) a.push_back(objectAudio(o));
    return a;
  }();
  return all;
}

void readParallel(benchmark::State& state) {
  for (auto _ : state) {
    const auto bytes = readFileRangeParallel(archive, dataOffset, static_cast<int64_t>(dataBytes));
    if (!bytes) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dataBytes));
}

void readUnzip(benchmark::State& state) {
  const std::string command = "unzip -p '" + archive + "' data.bin > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dataBytes));
}

// Every blob of the slice set, each with its two frames of pre-roll.
void encodeSlices(benchmark::State& state, bool allCores) {
  constexpr int slices = seconds / sliceSeconds;
  constexpr size_t frames = size_t{rate} * sliceSeconds;
  constexpr size_t preRoll = 2 * rate / 50;
  for (auto _ : state) {
    std::vector<size_t> sizes(size_t{objects} * slices);
    const auto encode = [&](size_t job) {
      const auto& samples = audio()[job / slices];
      const size_t start = (job % slices) * frames;
      const std::span<const float> all(samples);
      const auto pre = start >= preRoll ? all.subspan(start - preRoll, preRoll) : std::span<const float>{};
      const auto blob = encodeSliceBlob(all.subspan(start, frames), "opus", 96, pre, rate);
      sizes[job] = blob ? blob->size() : 0;
    };
    if (allCores)
      concurrentPerform(sizes.size(), encode);
    else
      for (size_t job = 0; job < sizes.size(); ++job) encode(job);
    for (const size_t s : sizes)
      if (s == 0) state.SkipWithError("encode failed");
  }
  state.counters["x_realtime"] = benchmark::Counter(double{objects} * seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void encodeOpusenc(benchmark::State& state) {
  const std::string command = "opusenc --quiet --raw --raw-bits 16 --raw-rate 48000 --raw-chan 1 --bitrate 96 "
                              "--vbr --comp 10 --music --framesize 20 '" + folder + "/all.raw' '" + folder +
                              "/all.opus'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("opusenc failed");
  state.counters["x_realtime"] = benchmark::Counter(double{objects} * seconds, benchmark::Counter::kIsIterationInvariantRate);
}

// Remembers the mean wall time of every run so that the pairs can be compared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
        seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

bool prepare() {
  char base[] = "/tmp/talven-bench-tlvd-XXXXXX";
  if (!mkdtemp(base)) return false;
  folder = base;
  {
    std::ofstream data(folder + "/data.bin", std::ios::binary);
    std::vector<uint32_t> chunk(1 << 18);
    uint32_t x = 12345;
    for (size_t done = 0; done < dataBytes; done += chunk.size() * 4) {
      for (uint32_t& v : chunk) v = x = x * 1664525u + 1013904223u;
      data.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 4));
    }
  }
  archive = folder + "/package.tlvd";
  if (!writeStoredZip({TLVZipEntry::fromBytes("index.json", {'{', '}'}), TLVZipEntry::fromFile("data.bin", folder + "/data.bin")},
                      archive))
    return false;
  const auto directory = readZipDirectory(archive);
  if (!directory) return false;
  dataOffset = static_cast<int64_t>(directory->at("data.bin").offset);
  std::ofstream raw(folder + "/all.raw", std::ios::binary);
  for (const auto& samples : audio())
    for (const float s : samples) {
      const auto v = static_cast<int16_t>(std::lround(s * 32768.0f));
      raw.write(reinterpret_cast<const char*>(&v), 2);
    }
  raw.close();
  return std::system(("cat '" + archive + "' > /dev/null").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the shared thread pool lives in Qt
  if (!prepare()) return 1;
  benchmark::RegisterBenchmark("read/unzip", readUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  benchmark::RegisterBenchmark("read/parallel", readParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  benchmark::RegisterBenchmark("opus/opusenc-one-core", encodeOpusenc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  benchmark::RegisterBenchmark("opus/talven-one-core", encodeSlices, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  benchmark::RegisterBenchmark("opus/talven-all-cores", encodeSlices, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* peer) {
    const auto a = reporter.seconds.find(ours);
    const auto b = reporter.seconds.find(peer);
    if (a != reporter.seconds.end() && b != reporter.seconds.end())
      std::printf("%s %.1f ms, %s %.1f ms, ratio %.3f (below 1: faster than the peer)\n", ours, a->second * 1e3,
                  peer, b->second * 1e3, a->second / b->second);
  };
  ratio("read/parallel", "read/unzip");
  ratio("opus/talven-all-cores", "opus/opusenc-one-core");
  ratio("opus/talven-one-core", "opus/opusenc-one-core");
  std::printf("read lanes %lld, processors %u\n", static_cast<long long>(readLaneCount.load()),
              std::thread::hardware_concurrency());
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
