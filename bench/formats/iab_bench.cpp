// The immersive audio bitstream writer beside the physical limits, same run:
// a 128-object scene over one 128-channel 24-bit file written at 24 fps,
// beside `cat` of that file plus `dd` of an output of the bitstream's size
// (the bytes any writer of it must read and write). Also counts the write
// calls per frame (/proc/self/io syscw).
//   build/test/bench/formats/bench_iab
// TALVEN_BENCH_SECONDS sets the scene's length (600 by default). The source is
// made with sox in a temporary folder, read once before timing (so both sides
// start alike), and removed afterwards with the outputs.
#include "formats/iab/iab_writer.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string folder;
int seconds = 600;
constexpr int kChannels = 128;
constexpr int kFps = 24;
uint64_t writeCalls = 0;

std::string path(const char* name) { return folder + "/" + name; }

// One field of /proc/self/io.
uint64_t ioField(const std::string& name) {
  std::ifstream in("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value)
    if (key == name + ":") return value;
  return 0;
}

TALVENNeutralScene scene() {
  TALVENNeutralScene s;
  s.meta = {"bench", "", 48000, 24, "24", static_cast<double>(seconds)};
  for (int i = 0; i < kChannels; ++i) {
    TALVENNeutralElement e;
    e.id = "o" + std::to_string(i);
    e.kind = "object";
    e.audio.fileURL = path("in.wav");
    e.audio.channels = {i};
    // Every other object circles once over the scene; the rest stand still.
    const double angle = 2 * M_PI * i / kChannels;
    const auto x = static_cast<float>(std::sin(angle)), z = static_cast<float>(std::cos(angle));
    e.trajectory = {{0, x, 0, z, 0}};
    if (i % 2) e.trajectory.push_back({static_cast<double>(seconds), -x, 0.5f, -z, -3});
    s.elements.push_back(e);
  }
  return s;
}

void iabOurs(benchmark::State& state) {
  const TALVENNeutralScene s = scene();
  for (auto _ : state) {
    const uint64_t before = ioField("syscw");
    if (!writeIAB(s, path("out.iab"), kFps)) state.SkipWithError("writeIAB failed");
    writeCalls = ioField("syscw") - before;
  }
}

void catAndDd(benchmark::State& state) {
  const uint64_t bytes = std::filesystem::file_size(path("out.iab"));
  const std::string command = "cat '" + path("in.wav") + "' > /dev/null && dd if=/dev/zero of='" + path("out.dd") +
                              "' bs=1M count=" + std::to_string(bytes >> 20) + " status=none && sync '" +
                              path("out.dd") + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat or dd failed");
}
}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(1, std::atoi(s));
  char base[] = "/tmp/talven-bench-iab-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string make = "sox -n -r 48000 -c 128 -b 24 '" + path("in.wav") + "' synth " + std::to_string(seconds) +
                           " whitenoise vol 0.1 && cat '" + path("in.wav") + "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;

  // Ours first: the peer's output size is the bitstream's.
  benchmark::RegisterBenchmark("iab128/talven", iabOurs)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("iab128/cat+dd", catAndDd)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double frames = std::ceil(seconds * kFps);
  std::printf("IAB of %d channels x %d s at %d fps: talven %.2f s, cat+dd %.2f s, ratio %.2f (target at most 2); "
              "%.2f write calls per frame\n",
              kChannels, seconds, kFps, reporter.secondsOf("iab128/talven"), reporter.secondsOf("iab128/cat+dd"),
              reporter.ratio("iab128/talven", "iab128/cat+dd"), static_cast<double>(writeCalls) / frames);
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
