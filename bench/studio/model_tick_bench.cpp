// One engine tick into the program's studio model with 1,024 objects, as a
// share of the 33.3 ms tick at the default 30 Hz. The engine reports every
// object's position and level from its timer (onObjectUpdate); each report is
// posted to the main queue and handled there by the model against the main
// window's object scene and the in-memory space monitor; then the tick's time
// report runs the model's motion step (the program's driver, outside the
// create tab, so with no project tracks). Every object moves on every tick.
//
// Like for like: `model` and `scene_only` move the same 1,024 balls to the same
// positions in the same scenes in the same run. `scene_only` makes
// the node and ball calls the model's handler ends in, straight, so the
// difference is what the queue hop and the model's checks cost.
//   build/test/bench/studio/bench_model_tick
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/player_state.h"
#include "core/slots.h"
#include "core/scene_point.h"
#include "project/edit_context.h"
#include "scene3d/main_scene.h"
#include "studio/wiring.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 1024;
constexpr double kTick_s = 1.0 / 30;

struct Fixture {
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(makeDetachedEditContext(), hub);
  scene3d::TALVENScene& scene = static_cast<scene3d::TALVENScene&>(model->talven());
  std::vector<std::string> ids;

  Fixture() {
    std::vector<StudioTrack> rows;
    for (int i = 0; i < kObjects; ++i) {
      StudioTrack row;
      row.id = row.name = "trk_" + std::to_string(i);
      row.number = i + 1;
      row.type = "spatial_object";
      rows.push_back(row);
      ids.push_back(row.id);
      trackSpreads[row.id] = 0.2f;
    }
    scene.rebuild(rows);
    currentTab = TALVENMainTab::welcome;
  }
  // Object i's position on tick n: a circle per object, turning.
  static TALVENPosition at(int i, int64_t n) {
    const float a = 0.05f * static_cast<float>(n) + 0.0061f * static_cast<float>(i);
    return {0.8f * std::sin(a), 0.1f * static_cast<float>(i % 4), 0.8f * std::cos(a)};
  }
  // Every ball stands where the last of `ticks` ticks put it.
  bool everyNodeMoved(int64_t ticks) const {
    for (int i = 0; i < kObjects; ++i) {
      const TALVENPosition p = scenePoint(at(i, ticks - 1));
      if (scene.objects.at(ids[size_t(i)])->root->position() != TALVENVec3{p.x, p.y, p.z}) return false;
    }
    return true;
  }
};

void reportShare(benchmark::State& state) {
  state.counters["tick_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTick_s,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void model(benchmark::State& state) {
  Fixture f;
  int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) {
      const TALVENPosition p = Fixture::at(i, n);
      onObjectUpdate(f.ids[static_cast<size_t>(i)], p.x, p.y, p.z, 0.5f);
    }
    QCoreApplication::sendPostedEvents();
    onTimeUpdate(static_cast<double>(n) * kTick_s, 0.0);
    ++n;
  }
  reportShare(state);
  if (!f.everyNodeMoved(n)) state.SkipWithError("an object was not moved on every tick");
}
BENCHMARK(model)->Unit(benchmark::kMicrosecond);

void scene_only(benchmark::State& state) {
  Fixture f;
  int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) {
      const TALVENPosition p = Fixture::at(i, n);
      const std::string& id = f.ids[static_cast<size_t>(i)];
      ShellObjectNode* node = f.scene.objectNode(id);
      node->update(scenePoint(p), 0.5f);
      node->setOutside(false);
      f.hub.space().moveObject(id, p.x, p.y, p.z);
    }
    ++n;
  }
  reportShare(state);
  if (!f.everyNodeMoved(n)) state.SkipWithError("an object was not moved on every tick");
}
BENCHMARK(scene_only)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::puts("like for like: model and scene_only move the same 1,024 balls to the same positions in the same "
            "scenes in the same run; scene_only skips the queue hop and the model's checks");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
