// The level views' 30 Hz work, offscreen, as a share of the 30 Hz period
// (`period_share`, 33.3 ms).
// ObjectMixerRefresh: the object mixer with 512 strips (every fifth stereo)
// refreshes all meters with levels that change each round and paints what that
// invalidated (the whole row, scrolled to the start). Target < 10 %.
// HeatmapFields: one redraw of the heat map's field style over 24 speakers with
// changing levels into a 520 × 460 image. Target < 5 %.
//   QT_QPA_PLATFORM=offscreen build/test/bench/mixing/bench_mixing_desks
#include "core/rig_state.h"
#include "mixing/object_mixer_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/heat_map_view.h"
#include "scene3d/space_monitor_hub.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>

namespace {

constexpr double kPeriod_s = 1.0 / 30;

double secondsOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ObjectMixerRefresh(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  EditProjectContext context = makeDetachedEditContext();
  EditProject edit(context);
  EditTracks tracks;
  for (int i = 0; i < count; ++i) {
    EditTrack t;
    t.id = "t" + std::to_string(i);
    t.number = i + 1;
    t.name = "Track " + std::to_string(i + 1);
    t.sourceChannels = i % 5 == 0 ? 2 : 1;
    tracks.push_back(t);
  }
  edit.setTracks(tracks);
  int64_t round = 0;
  ObjectMixerView view(edit, [&round](const std::string& key) {
    return 0.5f + 0.5f * float(std::sin(0.3 * double(round) + double(key.size())));
  });
  view.resize(1280, 420);
  view.show();
  QCoreApplication::processEvents();
  double total_s = 0;
  for (auto _ : state) {
    total_s += secondsOf([&] {
      view.refreshMeters();
      QCoreApplication::processEvents();
    });
    ++round;
  }
  state.counters["period_share"] = total_s / double(state.iterations()) / kPeriod_s;
}
BENCHMARK(ObjectMixerRefresh)->Arg(512)->Unit(benchmark::kMillisecond)->MinTime(1);

void HeatmapFields(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TALVEN_RIG_SPEAKERS.clear();
  for (int i = 0; i < count; ++i) {
    const double a = 2 * M_PI * i / count;
    TALVEN_RIG_SPEAKERS.push_back(
        {"S" + std::to_string(i + 1), i + 1, float(2 * std::cos(a)), i % 3 ? 0.0f : 1.5f, float(2 * std::sin(a))});
  }
  SpaceMonitorHub hub;
  HeatmapView view(hub);
  view.setStyle(HeatmapStyle::fields);
  QImage image(520, 460, QImage::Format_ARGB32_Premultiplied);
  int64_t round = 0;
  std::vector<float> levels(static_cast<size_t>(count), 0.0f);
  double total_s = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) levels[size_t(i)] = 0.5f + 0.5f * float(std::sin(0.2 * double(round) + i));
    hub.setLevels(levels);
    total_s += secondsOf([&] {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      view.paintMap(painter, image.width(), image.height());
    });
    ++round;
  }
  TALVEN_RIG_SPEAKERS.clear();
  state.counters["period_share"] = total_s / double(state.iterations()) / kPeriod_s;
}
BENCHMARK(HeatmapFields)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
