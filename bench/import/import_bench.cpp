// The multichannel splitter cutting a 128-channel file into 128 mono float
// files, beside the two floors of the same work in the same run: `cat` of the
// source to /dev/null (reading it once) and `dd` writing as many bytes as the
// 128 outputs hold. Each round runs cat, dd and the split one after the other
// on the same files; the medians of the rounds give the ratio split / (cat + dd)
// (target at most 1.5). The bytes the split read through read(2) (rchar of
// /proc/self/io) show that the source is read once.
//   build/test/bench/import/bench_import [--minutes=10] [--rounds=3] [--folder=/var/tmp]
// The source (48 kHz, 24-bit RF64, noise) is written in a temporary folder and
// removed at the end, like every output; a ten-minute run needs about 11 GB for
// the source and 15 GB for the outputs at a time.
#include "import/split_target.h"
#include "platform/audio_file.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace {

using benchsupport::option;
using benchsupport::run;

constexpr int kChannels = 128;
constexpr double kRate = 48000;

using benchsupport::median;
using benchsupport::secondsOf;

// Bytes this process has read through read(2) and its kin so far.
long long readChars() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return -1;
}

// CPU seconds (user and system) of this process so far.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// 128 channels of independent noise at -12 dBFS, from one generator.
bool writeSource(const std::string& path, int64_t frames) {
  AudioFileWriteSettings settings;
  settings.container = AudioContainer::rf64;
  settings.sampleRate = kRate;
  settings.channelCount = kChannels;
  settings.bitsPerChannel = 24;
  auto writer = AudioFileWriter::create(path, settings);
  if (!writer) return false;
  constexpr int64_t block = 8192;
  std::vector<std::vector<float>> planes(kChannels, std::vector<float>(block));
  std::vector<const float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  uint32_t state = 22222;
  for (int64_t done = 0; done < frames;) {
    const int64_t n = std::min(block, frames - done);
    for (auto& plane : planes)
      for (int64_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        plane[static_cast<size_t>(i)] = (static_cast<float>(state >> 8) * 0x1p-24f - 0.5f) * 0.5f;
      }
    if (!writer->write(pointers.data(), n)) return false;
    done += n;
  }
  return writer->close();
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = std::atof(option(argc, argv, "minutes", "10").c_str());
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-import-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string source = folder + "/source_128ch.wav";
  const auto frames = static_cast<int64_t>(minutes * 60 * kRate);
  if (!writeSource(source, frames)) {
    std::fprintf(stderr, "cannot write the source\n");
    return 1;
  }
  const auto sourceBytes = static_cast<long long>(std::filesystem::file_size(source));
  const long long outputBytes = static_cast<long long>(frames) * 4 * kChannels;

  std::vector<TALVENSplitTarget> targets;
  for (int c = 0; c < kChannels; ++c)
    targets.push_back({folder + "/tracks/ch" + std::to_string(c) + ".wav", {c}});

  std::vector<double> catSeconds, ddSeconds, splitSeconds, splitCPU;
  long long splitRead = 0;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    ddSeconds.push_back(secondsOf([&] {
      ok &= run("dd if=/dev/zero of='" + folder + "/dd.bin' bs=1M count=" +
                std::to_string((outputBytes + (1 << 20) - 1) >> 20) + " status=none");
    }));
    std::filesystem::remove(folder + "/dd.bin");
    // cat right before the split, so that both find the source equally warm.
    catSeconds.push_back(secondsOf([&] { ok &= run("cat '" + source + "' > /dev/null"); }));
    const long long before = readChars();
    const double cpuBefore = cpuSeconds();
    splitSeconds.push_back(secondsOf([&] { ok &= splitToMonoFiles(source, targets); }));
    splitCPU.push_back(cpuSeconds() - cpuBefore);
    splitRead = readChars() - before;
    std::filesystem::remove_all(folder + "/tracks");
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double cat = median(catSeconds), dd = median(ddSeconds), split = median(splitSeconds);
  std::printf("%d channels x %.1f min (source %.2f GB, outputs %.2f GB), median of %d rounds:\n", kChannels, minutes,
              static_cast<double>(sourceBytes) * 1e-9, static_cast<double>(outputBytes) * 1e-9, rounds);
  std::printf("  cat %.2f s, dd %.2f s, split %.2f s (%.0fx real time; %.2f s of CPU)\n", cat, dd, split,
              minutes * 60 / split, median(splitCPU));
  std::printf("  split / (cat + dd) = %.2f (target <= 1.5); the split read %.3f x the source's bytes\n",
              split / (cat + dd), static_cast<double>(splitRead) / static_cast<double>(sourceBytes));
  return 0;
}
