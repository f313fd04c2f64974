// The duplicate finder's scan of a folder whose files all share their size
// with a twin (so every one is decoded and hashed), beside decoding the same
// files once with AudioFileReader into one reused buffer on one thread (target:
// the scan's wall time at most 1.15 times that) and beside `ffmpeg -f md5` of
// the decoded float samples of each file in turn (ratio reported), and beside
// jdupes finding the same pairs by their bytes (ratio reported; it compares
// the containers, not the audio). The scan hashes several files at once, so
// its process CPU time is printed too. Every side starts from the page cache.
//   build/test/bench/tools/bench_dupes
// TALVEN_BENCH_MB sets the candidates' total size (2048 by default): pairs of
// five-minute 24-bit stereo files at 48 kHz (about 83 MB each) made by sox
// once the arguments are read (so --help makes none), removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio_file.h"
#include "support/ratio_reporter.h"
#include "tools/filetools/dupe_scan.h"

namespace {

std::string folder;
std::vector<std::string> files;

void scan(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<TLVDupeGroup> groups = scanDuplicates({folder}, 0);
    if (groups.size() != files.size() / 2) state.SkipWithError("the pairs were not all found");
  }
}

void decodeOnce(benchmark::State& state) {
  constexpr int64_t kBlock = 65'536;
  for (auto _ : state)
    for (const std::string& path : files) {
      const auto reader = AudioFileReader::open(path);
      if (!reader) state.SkipWithError("a file did not open");
      if (!reader) return;
      std::vector<float> buffer(size_t(reader->channelCount()) * size_t(kBlock));
      std::vector<float*> planes;
      for (int c = 0; c < reader->channelCount(); ++c) planes.push_back(buffer.data() + size_t(c) * size_t(kBlock));
      while (reader->read(planes.data(), kBlock) > 0) benchmark::DoNotOptimize(buffer.data());
    }
}

void ffmpegMD5(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& path : files) {
      const std::string command =
          "ffmpeg -v error -nostats -i '" + path + "' -map 0:a -c:a pcm_f32le -f md5 - > /dev/null 2>&1";
      if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}

void jdupes(benchmark::State& state) {
  const std::string command = "jdupes -q -r '" + folder + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("jdupes failed");
}

// Removes the candidates' folder however main ends once it exists.
struct ScratchFolder {
  ~ScratchFolder() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("dupes/decode", decodeOnce)
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("dupes/scan", scan)
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("dupes/ffmpeg", ffmpegMD5)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("dupes/jdupes", jdupes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  int megabytes = 2048;
  if (const char* mb = std::getenv("TALVEN_BENCH_MB")) megabytes = std::max(100, std::atoi(mb));
  char base[] = "/tmp/talven-bench-dupes-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const ScratchFolder removedAtEnd;
  const double fileMB = 300.0 * 48000 * 2 * 3 / 1'048'576;
  const int pairs = std::max(1, int(megabytes / (2 * fileMB)));
  for (int i = 0; i < pairs; ++i) {
    const std::string a = folder + "/take" + std::to_string(i) + ".wav";
    const std::string b = folder + "/take" + std::to_string(i) + " copy.wav";
    // Each pair its own noise (seeded), so the pairs differ from one another.
    const std::string make = "sox -R -n -r 48000 -c 2 -b 24 '" + a + "' synth 300 pinknoise vol -12dB gain " +
                             std::to_string(-0.01 * i) + " && cp '" + a + "' '" + b + "'";
    if (std::system(make.c_str()) != 0) return 1;
    files.push_back(a);
    files.push_back(b);
  }
  if (std::system(("cat '" + folder + "'/*.wav > /dev/null").c_str()) != 0) return 1;

  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%zu files, %.0f MB: scan %.2f s, decode once %.2f s, ratio %.2f (target at most 1.15); "
              "CPU time scan %.2f s, decode %.2f s; ffmpeg md5 %.2f s, scan / ffmpeg %.2f; jdupes %.2f s, "
              "scan / jdupes %.2f\n",
              files.size(), double(files.size()) * fileMB, reporter.secondsOf("dupes/scan"),
              reporter.secondsOf("dupes/decode"), reporter.ratio("dupes/scan", "dupes/decode"),
              reporter.cpuSecondsOf("dupes/scan"), reporter.cpuSecondsOf("dupes/decode"),
              reporter.secondsOf("dupes/ffmpeg"), reporter.ratio("dupes/scan", "dupes/ffmpeg"),
              reporter.secondsOf("dupes/jdupes"), reporter.ratio("dupes/scan", "dupes/jdupes"));
  return 0;
}
