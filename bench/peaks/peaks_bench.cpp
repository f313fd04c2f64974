// The peak envelope of a ten-minute mono 48 kHz WAV (16-bit noise), beside a
// plain libsndfile read of the same file into float: the same file, warm in
// the page cache, read in blocks of the same length (16,384 frames, the
// envelope's block for one channel). Google Benchmark times each alone; then
// 21 alternating pairs in the same run give the median ratio (envelope / plain
// read; target at most 1.2) in wall time and in the thread's CPU time (which a
// loaded machine disturbs less), so that a change of load between the two
// cannot tilt it, and the envelope's speed in times real time (target at least 20).
//
// Then the peak memory of one envelope of a one-minute and of a ten-minute
// file: the growth of the process's resident high-water mark (VmHWM, reset
// through /proc/self/clear_refs) over its resident size before the call. A
// read of the whole file into one float buffer is measured the same way, to
// show what growing with the length looks like.
//   build/test/bench/peaks/bench_peaks [--benchmark_min_time=…]
// The files are made with sox in a temporary folder and removed afterwards.
#include "platform/audio_file.h"
#include "project/peaks.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double tenMinutes_s = 600;
constexpr sf_count_t blockFrames = 16384;
constexpr size_t envelopeValues = 30000;  // 50 per second

std::string folder;
std::string file(int minutes) { return folder + "/noise-" + std::to_string(minutes) + "min.wav"; }

bool runEnvelope() {
  const std::vector<float> peaks = computePeaks(file(10), 50);
  benchmark::DoNotOptimize(peaks.data());
  return peaks.size() == envelopeValues;
}

bool runPlainRead() {
  SF_INFO info{};
  SNDFILE* sf = sf_open(file(10).c_str(), SFM_READ, &info);
  if (!sf) return false;
  std::vector<float> block(blockFrames);
  sf_count_t frames = 0;
  for (sf_count_t got; (got = sf_readf_float(sf, block.data(), blockFrames)) > 0;) frames += got;
  sf_close(sf);
  benchmark::DoNotOptimize(block.data());
  return frames == info.frames;
}

void timed(benchmark::State& state, bool (*run)()) {
  for (auto _ : state)
    if (!run()) state.SkipWithError("the file was not read whole");
}

struct Seconds {
  double wall = 0, cpu = 0;  // cpu: this thread's, user and system
};

double threadCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Seconds secondsOf(bool (*run)()) {
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = threadCPUSeconds();
  run();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(),
          threadCPUSeconds() - cpuStart};
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// kB of a "Vm…:" line of /proc/self/status.
long statusKB(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
  return -1;
}

// How far the resident high-water mark rose above the resident size while `work` ran; -1 when unknown.
long peakGrowthKB(const std::function<void()>& work) {
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) return -1;
  const long before = statusKB("VmRSS:");
  work();
  return statusKB("VmHWM:") - before;
}

std::vector<float> wholeFile(const std::string& path) {
  const auto reader = AudioFileReader::open(path);
  std::vector<float> samples(static_cast<size_t>(reader->length()));
  for (int64_t at = 0, got; at < reader->length(); at += got) {
    float* plane[] = {samples.data() + at};
    if ((got = reader->read(plane, reader->length() - at)) <= 0) break;
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  char base[] = "/tmp/talven-bench-peaks-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  for (int minutes : {1, 10}) {
    const std::string make = "sox -r 48000 -c 1 -n -b 16 '" + file(minutes) + "' synth " +
                             std::to_string(minutes * 60) + " whitenoise vol 0.5 && cat '" + file(minutes) +
                             "' > /dev/null";
    if (std::system(make.c_str()) != 0) return 1;
  }

  benchmark::RegisterBenchmark("plainRead", timed, runPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("envelope", timed, runEnvelope)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  std::vector<double> envelopeSeconds, wallRatios, cpuRatios;
  for (int pair = 0; pair < 21; ++pair) {
    const Seconds plain = secondsOf(runPlainRead);
    const Seconds ours = secondsOf(runEnvelope);
    envelopeSeconds.push_back(ours.wall);
    wallRatios.push_back(ours.wall / plain.wall);
    cpuRatios.push_back(ours.cpu / plain.cpu);
  }
  std::printf("10 min mono 48 kHz, median of 21 pairs: envelope %.1f ms, %.0fx real time (target >= 20); "
              "ratio to the plain read %.2f in wall time, %.2f in CPU time (target <= 1.2)\n",
              median(envelopeSeconds) * 1e3, tenMinutes_s / median(envelopeSeconds), median(wallRatios),
              median(cpuRatios));

  for (int minutes : {1, 10}) {
    const long envelopeKB = peakGrowthKB([&] { benchmark::DoNotOptimize(computePeaks(file(minutes), 50).data()); });
    const long bufferKB = peakGrowthKB([&] { benchmark::DoNotOptimize(wholeFile(file(minutes)).data()); });
    std::printf("%2d min: peak memory growth of the envelope %ld kB; of one whole-file buffer %ld kB\n", minutes,
                envelopeKB, bufferKB);
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
