// Decoding a long WAV and a long FLAC file to 32-bit float through
// AudioFileReader, side by side with sox decoding the same files to float in
// the same run; the ratios (our time / sox's time) are printed at the end.
// Then the decode floor every "N times a decode" figure divides by: 24-bit WAV
// files of 2, 16 and 64 channels (the same 276 MB of samples each, from the
// page cache) read to planar float through AudioFileReader, beside libsndfile's
// own interleaved float decode of the same file (sf_readf_float, 16,384 frames
// a call); target at most 1.1 for every channel count.
//   build/test/bench/audiofile/bench_audiofile [--benchmark_min_time=…]
// The files (ten minutes of 48 kHz, 24-bit stereo noise and tones; noise at
// 16 and 64 channels) are made with sox in a temporary folder and removed
// afterwards.
#include "platform/audio_file.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

std::string folder;

std::string file(const char* kind) { return folder + "/long." + kind; }
std::string wideFile(int channels) { return folder + "/wide" + std::to_string(channels) + ".wav"; }
constexpr int kWideChannels[] = {2, 16, 64};
constexpr int64_t kWideSamples = int64_t{48000} * 2 * 960;  // 16 minutes of stereo, 2 minutes of 16 channels

void decodeOurs(benchmark::State& state, const char* kind) {
  const std::string path = file(kind);
  constexpr int64_t kBlock = 16384;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto reader = AudioFileReader::open(path);
    if (!reader) {
      state.SkipWithError("cannot open the file");
      return;
    }
    std::vector<std::vector<float>> planes(static_cast<size_t>(reader->channelCount()), std::vector<float>(kBlock));
    std::vector<float*> pointers;
    for (auto& plane : planes) pointers.push_back(plane.data());
    frames = 0;
    for (int64_t got; (got = reader->read(pointers.data(), kBlock)) > 0;) frames += got;
    if (frames != reader->length()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(planes);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

void decodeFloorOurs(benchmark::State& state, int channels) {
  const std::string path = wideFile(channels);
  constexpr int64_t kBlock = 16384;
  for (auto _ : state) {
    const auto reader = AudioFileReader::open(path);
    if (!reader) {
      state.SkipWithError("cannot open the file");
      return;
    }
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(kBlock));
    std::vector<float*> pointers;
    for (auto& plane : planes) pointers.push_back(plane.data());
    int64_t frames = 0;
    for (int64_t got; (got = reader->read(pointers.data(), kBlock)) > 0;) frames += got;
    if (frames != reader->length()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(planes);
  }
}

void decodeFloorLibsndfile(benchmark::State& state, int channels) {
  const std::string path = wideFile(channels);
  constexpr int64_t kBlock = 16384;
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
    if (!sound) {
      state.SkipWithError("cannot open the file");
      return;
    }
    std::vector<float> interleaved(static_cast<size_t>(kBlock * channels));
    int64_t frames = 0;
    for (sf_count_t got; (got = sf_readf_float(sound, interleaved.data(), kBlock)) > 0;) frames += got;
    if (frames != info.frames) state.SkipWithError("short read");
    sf_close(sound);
    benchmark::DoNotOptimize(interleaved);
  }
}

void decodeSox(benchmark::State& state, const char* kind) {
  const std::string command = "sox '" + file(kind) + "' -t f32 /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
}

// Remembers the mean wall time of every run so that the pairs can be compared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  char base[] = "/tmp/talven-bench-audiofile-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string make = "sox -n -r 48000 -c 2 -b 24 '" + file("wav") +
                           "' synth 600 pinknoise sine 440 vol 0.5 && sox '" + file("wav") + "' '" + file("flac") +
                           "' && cat '" + file("wav") + "' '" + file("flac") + "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;
  for (int channels : kWideChannels) {
    const std::string seconds = std::to_string(kWideSamples / channels / 48000);
    const std::string wide = "sox -n -r 48000 -c " + std::to_string(channels) + " -b 24 '" + wideFile(channels) +
                             "' synth " + seconds + " whitenoise vol 0.5 && cat '" + wideFile(channels) + "' > /dev/null";
    if (std::system(wide.c_str()) != 0) return 1;
  }

  for (const char* kind : {"wav", "flac"}) {
    benchmark::RegisterBenchmark((std::string("decode/") + kind + "/sox").c_str(), decodeSox, kind)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    benchmark::RegisterBenchmark((std::string("decode/") + kind + "/talven").c_str(), decodeOurs, kind)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  }
  for (int channels : kWideChannels) {
    const std::string prefix = "floor/" + std::to_string(channels) + "ch";
    benchmark::RegisterBenchmark((prefix + "/libsndfile").c_str(), decodeFloorLibsndfile, channels)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    benchmark::RegisterBenchmark((prefix + "/talven").c_str(), decodeFloorOurs, channels)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* kind : {"wav", "flac"}) {
    const std::string prefix = std::string("decode/") + kind;
    const auto ours = reporter.seconds.find(prefix + "/talven/min_time:2.000/real_time");
    const auto sox = reporter.seconds.find(prefix + "/sox/min_time:2.000/real_time");
    if (ours != reporter.seconds.end() && sox != reporter.seconds.end())
      std::printf("%s: talven %.1f ms, sox %.1f ms, ratio %.2f (below 1: faster than sox)\n", kind,
                  ours->second * 1e3, sox->second * 1e3, ours->second / sox->second);
  }
  for (int channels : kWideChannels) {
    const std::string prefix = "floor/" + std::to_string(channels) + "ch";
    const auto ours = reporter.seconds.find(prefix + "/talven/min_time:2.000/real_time");
    const auto peer = reporter.seconds.find(prefix + "/libsndfile/min_time:2.000/real_time");
    if (ours != reporter.seconds.end() && peer != reporter.seconds.end())
      std::printf("decode floor %d ch: talven %.1f ms, libsndfile %.1f ms, ratio %.2f (target at most 1.1)\n",
                  channels, ours->second * 1e3, peer->second * 1e3, ours->second / peer->second);
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
