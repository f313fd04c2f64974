// Staging an array recording across file systems: 19 channel files of 100 MB
// in /dev/shm (a memory file system, so no hard link can reach the disk) put
// into a project's tracks folder on the disk by stageIntoTracks, beside `cp` of
// the same files into a second tracks folder. Each copy starts with empty
// targets (removed before the timing) and ends with the data in the page
// cache, as both leave it. Google Benchmark times each once; then 3
// alternating pairs give the median ratio (stageIntoTracks / cp; target at
// most 1.2), so that a change of load between the two cannot tilt it.
//   build/test/bench/arrays/bench_arrays [--benchmark_min_time=…]
// The files (1.9 GB in /dev/shm) and the projects are removed afterwards.
#include "arrays/mic_array.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 19;
constexpr size_t kFileBytes = 100u << 20;
// Few pairs: each writes 3.8 GB (most of it dropped from the page cache before it reaches the disk).
constexpr int kPairs = 3;

std::string recording, projectOurs, projectCp;
QStringList files;

bool clearTracks(const std::string& project) {
  return std::system(("rm -rf '" + project + "/tracks' && mkdir -p '" + project + "/tracks'").c_str()) == 0;
}

bool runStage() { return TALVENMicArray::stageIntoTracks(files, QString::fromStdString(projectOurs)).size() == kChannels; }

bool runCp() {
  return std::system(("cp '" + recording + "'/*.wav '" + projectCp + "/tracks/'").c_str()) == 0;
}

double secondsOf(const std::string& project, bool (*run)()) {
  if (!clearTracks(project)) return -1;
  const auto start = std::chrono::steady_clock::now();
  if (!run()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void timed(benchmark::State& state, const std::string* project, bool (*run)()) {
  for (auto _ : state) {
    state.PauseTiming();
    clearTracks(*project);
    state.ResumeTiming();
    if (!run()) state.SkipWithError("not every file was staged");
  }
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  char take[] = "/dev/shm/talven-bench-arrays-XXXXXX";
  char disk[] = "/tmp/talven-bench-arrays-XXXXXX";
  if (!mkdtemp(take) || !mkdtemp(disk)) return 1;
  recording = take;
  projectOurs = std::string(disk) + "/ours";
  projectCp = std::string(disk) + "/cp";
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 2654435761u >> 24);
  for (int c = 1; c <= kChannels; ++c) {
    const std::string path = recording + "/take_" + std::to_string(c) + ".wav";
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < kFileBytes; written += block.size()) out.write(block.data(), std::streamsize(block.size()));
    files << QString::fromStdString(path);
  }

  benchmark::RegisterBenchmark("cp", timed, &projectCp, runCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("stageIntoTracks", timed, &projectOurs, runStage)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  std::vector<double> ours, ratios;
  for (int pair = 0; pair < kPairs; ++pair) {
    const double cp = secondsOf(projectCp, runCp);
    const double staged = secondsOf(projectOurs, runStage);
    if (cp <= 0 || staged <= 0) return 1;
    ours.push_back(staged);
    ratios.push_back(staged / cp);
  }
  std::printf("19 files of 100 MB from /dev/shm to the disk, median of 3 pairs: stageIntoTracks %.0f ms, "
              "ratio to cp %.2f (target <= 1.2)\n",
              median(ours) * 1e3, median(ratios));
  std::system(("rm -rf '" + recording + "' '" + std::string(disk) + "'").c_str());
  return 0;
}
