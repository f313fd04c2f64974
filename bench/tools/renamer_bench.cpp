// The renamer's plan of 1,000 rows, as every keystroke in the pattern field
// makes it (numbers, the pattern expanded for every row, collisions), reported
// as a share of one 60 Hz frame (16.7 ms; target below 25 %). The rows stand
// in one folder, every tenth a left/right pair, a third of them without role,
// and the pattern holds every token.
//   build/test/bench/tools/bench_renamer
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/filetools/rename_plan.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
constexpr int kRows = 1000;

std::vector<TLVRenameRow> stemRows() {
  const char* roles[] = {"kick", "snare", ""};
  std::vector<TLVRenameRow> rows;
  for (int i = 0; i < kRows; ++i) {
    TLVRenameRow r;
    r.base = "Night Drive Stem " + std::to_string(i);
    r.oldName = r.base + ".wav";
    r.url = "/music/Night Drive/" + r.oldName;
    r.ext = "wav";
    r.descriptor = "Stem " + std::to_string(i);
    r.role = roles[i % 3];
    if (i % 10 >= 8) {
      r.lrBase = "pair " + std::to_string(i / 10);
      r.lrSide = i % 10 == 8 ? "L" : "R";
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

void planPerKeystroke(benchmark::State& state) {
  std::vector<TLVRenameRow> rows = stemRows();
  TLVRenameSetup setup;
  setup.pattern = "{project} {nnn}_{Role} {desc} ({name}) {lr}";
  setup.project = "Album";
  for (auto _ : state) {
    rows = planRenameNames(std::move(rows), setup);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["frame_share_pct"] = benchmark::Counter(
      double(state.iterations()) * kFrameSeconds / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(planPerKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
