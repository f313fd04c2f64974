#pragma once
// A set of equal stereo noise files for the benchmarks that measure many files
// beside ffmpeg's ebur128 filter: sox makes one file, copies join it, and every
// file is read once before timing, so both sides start from the page cache.
// TALVEN_BENCH_SECONDS sets the files' length. Header only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace benchsupport {

class NoiseFileSet {
 public:
  // name: the files' name before their number ("track" → track0.wav …).
  NoiseFileSet(std::string name, int count, int defaultSeconds) : name_(std::move(name)), count_(count) {
    seconds_ = defaultSeconds;
    if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds_ = std::max(6, std::atoi(s));
  }
  ~NoiseFileSet() {
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  NoiseFileSet(const NoiseFileSet&) = delete;
  NoiseFileSet& operator=(const NoiseFileSet&) = delete;

  // Makes a temporary folder and the files, 48 kHz 24-bit stereo from sox's
  // synth effects (e.g. "pinknoise vol -12dB"); false when a step fails.
  bool make(const std::string& synth) {
    std::string base = "/tmp/talven-bench-" + name_ + "-XXXXXX";
    if (!mkdtemp(base.data())) return false;
    folder_ = base;
    std::string command = "sox -n -r 48000 -c 2 -b 24 '" + file(0) + "' synth " + std::to_string(seconds_) + " " + synth;
    for (int i = 1; i < count_; ++i) command += " && cp '" + file(0) + "' '" + file(i) + "'";
    command += " && cat '" + folder_ + "'/*.wav > /dev/null";
    return std::system(command.c_str()) == 0;
  }

  std::string file(int i) const { return folder_ + "/" + name_ + std::to_string(i) + ".wav"; }
  int count() const { return count_; }
  int seconds() const { return seconds_; }

  // The yardstick: ffmpeg measuring loudness and true peak of every file, one after another.
  void ffmpegEbur128(benchmark::State& state) const {
    for (auto _ : state)
      for (int i = 0; i < count_; ++i) {
        const std::string command =
            "ffmpeg -v error -nostats -i '" + file(i) + "' -af ebur128=peak=true -f null - > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
      }
  }

 private:
  std::string name_;
  int count_ = 0;
  int seconds_ = 0;
  std::string folder_;
};

}  // namespace benchsupport
