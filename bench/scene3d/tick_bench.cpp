// One motion-driver tick on the main window's object scene, headless: every
// object's update (position, volume; a trail segment where it moved) and its
// outside mark, inside one transaction (animated up to 256 objects, at once
// above, as the driver opens it), at 256, 1,024 and 4,096 objects. Objects
// circle the listener, so each tick draws a segment per object; the trails
// are filled (60 segments each) before timing, so every timed tick also pushes
// the oldest segment out, as a playing scene does. `tick_share` is the tick's time as a share
// of the 30 Hz tick period (33.3 ms); the targets are 6 %, 15 % and 45 %.
//   QT_QPA_PLATFORM=offscreen build/test/bench/scene3d/bench_scene3d_tick
#include "core/settings_mirrors.h"
#include "scene3d/main_scene.h"
#include "scene3d/transaction.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cmath>
#include <string>

namespace {

constexpr double kTickPeriod_s = 1.0 / 30;

void MotionTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  scene3d::TALVENScene talven;
  std::vector<StudioTrack> rows;
  for (int i = 1; i <= count; ++i) {
    StudioTrack row;
    row.id = "trk_" + std::to_string(i);
    row.number = i;
    row.type = "spatial_object";
    rows.push_back(row);
  }
  talven.rebuild(rows);
  std::vector<scene3d::TALVENScene::ObjectNode*> nodes;
  for (const StudioTrack& row : rows) nodes.push_back(talven.objectNode(row.id));

  const double glide_s = count <= scene3d::TALVENScene::kRichObjectLimit ? 0.6 / 30 : 0.0;
  int64_t tick = 0;
  const auto runTick = [&] {
    scene3d::Transaction glide(glide_s);
    for (int i = 0; i < count; ++i) {
      const double a = 0.05 * double(tick) + 6.283 * i / count;
      const float r = 1.5f + 2.0f * float(i % 3);  // the outer ring lies outside a 5 m room
      nodes[size_t(i)]->update({r * float(std::cos(a)), 0.3f, r * float(std::sin(a))}, 0.7f);
      nodes[size_t(i)]->setOutside(r > 4);
    }
    ++tick;
  };
  while (tick <= 61) runTick();
  double total_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    runTick();
    total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["tick_share"] = total_s / double(state.iterations()) / kTickPeriod_s;
}
BENCHMARK(MotionTick)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  // Number labels take their outlines from the platform's fonts.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
