// Cost of one syncObjectsToScenes over a project of 1,000 spatial objects
// inside a room, on the state-only scenes (so the routine's own walk: rows,
// both rebuilds, level, place, outside test and engine position per object),
// reported as a share of its 50 ms budget. The same project and scenes in
// every iteration.
//   build/test/bench/mainwindow/bench_object_sync
#include "app/headless_scene.h"
#include "core/player_state.h"
#include "mainwindow/object_sync.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>

namespace {

constexpr int kTracks = 1000;
constexpr double kBudgetSeconds = 0.050;

void syncThousandObjects(benchmark::State& state) {
  EditProject edit(makeDetachedEditContext());
  edit.setWorldShape("box");
  EditTracks tracks;
  for (int i = 0; i < kTracks; ++i) {
    EditTrack t;
    t.type = "spatial_object";
    t.number = i + 1;
    t.name = "Object " + std::to_string(i + 1);
    t.x = static_cast<float>(std::sin(i * 0.1) * 6);
    t.z = static_cast<float>(std::cos(i * 0.1) * 6);
    tracks.push_back(std::move(t));
  }
  edit.setTracks(std::move(tracks));
  int64_t positions = 0;
  engineSetPositionHook.fill([&positions](const std::string&, float, float, float) { ++positions; });
  ballSoloTracks.clear();
  ballMutedTracks = {edit.tracks()[3].id};
  HeadlessScene scene;
  HeadlessSpaceScene space;
  for (auto _ : state) {
    syncObjectsToScenes(edit, scene, space);
    benchmark::DoNotOptimize(scene.objects.size());
  }
  engineSetPositionHook.clear();
  state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * kBudgetSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["positions_per_sync"] = double(positions) / double(state.iterations());
}

}  // namespace

BENCHMARK(syncThousandObjects)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the project's timers need an application
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
