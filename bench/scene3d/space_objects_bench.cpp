// The space monitor's object balls, headless.
// Levels: one setObjectLevel of every object with a level that changes each
// round (so each call passes the step test and writes scale, opacity and, on a
// new colour key, the colour), mixer playing, at 256, 1,024 and 4,096 objects.
// `period_share` is the round's time as a share of the 30 Hz tick (33.3 ms).
// Rebuild: rebuildObjects with the same 65,536 ids in another order (nothing
// changes) against, in the same run, a plain comparison of the same ids as a
// hash set with the keys of a map of the same size; `ratio` is the first over
// the second (target ≤ 2).
//   QT_QPA_PLATFORM=offscreen build/test/bench/scene3d/bench_scene3d_space
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "mixer/voice_mixer.h"
#include "scene3d/rig_space_scene.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr double kTickPeriod_s = 1.0 / 30;
using Objects = std::vector<std::pair<std::string, int64_t>>;

Objects numbered(int count) {
  Objects objects;
  for (int i = 1; i <= count; ++i) objects.emplace_back("trk_" + std::to_string(i), i);
  return objects;
}

double secondsOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ObjectLevels(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  scene3d::RigSpaceScene space;
  const Objects objects = numbered(count);
  space.rebuildObjects(objects);
  TALVENVoiceMixer::shared().isPlaying = true;
  int64_t round = 0;
  double total_s = 0;
  for (auto _ : state) {
    total_s += secondsOf([&] {
      for (int i = 0; i < count; ++i) {
        const float level = 0.5f + 0.5f * float(std::sin(0.3 * double(round) + i));
        space.setObjectLevel(objects[size_t(i)].first, level);
      }
    });
    ++round;
  }
  TALVENVoiceMixer::shared().isPlaying = false;
  state.counters["period_share"] = total_s / double(state.iterations()) / kTickPeriod_s;
}
BENCHMARK(ObjectLevels)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(1);

void UnchangedRebuild(benchmark::State& state) {
  constexpr int kCount = 65'536;
  scene3d::RigSpaceScene space;
  Objects objects = numbered(kCount);
  space.rebuildObjects(objects);
  std::reverse(objects.begin(), objects.end());
  // The like for like: the same ids against the keys of a map of the same size.
  std::unordered_map<std::string, int> held;
  for (const auto& [id, number] : objects) held.emplace(id, 0);
  double rebuild_s = 0, plain_s = 0;
  for (auto _ : state) {
    rebuild_s += secondsOf([&] { space.rebuildObjects(objects); });
    plain_s += secondsOf([&] {
      std::unordered_set<std::string_view> ids;
      ids.reserve(objects.size());
      for (const auto& [id, number] : objects) ids.insert(id);
      bool same = ids.size() == held.size();
      for (const auto& [id, unused] : held) same = same && ids.contains(id);
      benchmark::DoNotOptimize(same);
    });
  }
  state.counters["rebuild_ms"] = rebuild_s / double(state.iterations()) * 1e3;
  state.counters["plain_ms"] = plain_s / double(state.iterations()) * 1e3;
  state.counters["ratio"] = rebuild_s / plain_s;
}
BENCHMARK(UnchangedRebuild)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  // Number labels take their outlines from the platform's fonts; the ball
  // settings are measured as loaded.
  return benchsupport::runQtBenchmarks(argc, argv, [] { TALVENPrefs::shared(); });
}
