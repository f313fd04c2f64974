// One motion tick of the project's objects, as a share of the 33 ms tick at
// the default 30 Hz, at 256, 1,024 and 4,096 tracks. The tracks are spatial
// objects mixed in turn: a closed-form pattern (four ids), a stateful one (the
// sixteen generators in turn), a live path of eight nodes, and every fourth
// one carries an LFO route as well. Every track has a ball in a recording main
// scene, the space monitor shows, the object count is the track count (so
// node moves animate at 256 only and balls pump up to 1,024), and the mixer's
// levels come from a map by key, as the mixer keeps them. Each measured tick
// is the next 1/30 s of the transport after a first tick that stored every
// track's state.
//
// Targets: under 6 % of the tick at 256 tracks, under 25 % at 1,024. The
// share is given by the wall clock (tick_share) and by the thread's CPU time
// (cpu_tick_share), which a busy machine inflates less.
// Allocations per measured tick are counted by the tests' heap watcher; any
// allocation fails the benchmark.
#include "project/motion_driver.h"
#include "project/stateful_pattern.h"
#include "project/recording_views.h"
#include "support/allocation_counter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double threadCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
constexpr double tick_s = 1.0 / 30.0;
constexpr double sampleRate = 48000;

TALVENPath wanderingPath(int i) {
  TALVENPath path;
  for (int k = 0; k < 8; ++k) {
    TALVENPathNode node;
    const float a = 0.785f * static_cast<float>(k + i);
    node.x = 0.8f * std::sin(a), node.y = 0.1f * static_cast<float>(k % 3), node.z = 0.8f * std::cos(a);
    path.nodes.push_back(node);
  }
  path.loop = true;
  return path;
}

std::vector<EditTrack> mixedTracks(int count, TALVENLivePaths& paths) {
  constexpr std::string_view closedForm[] = {"circle", "liss23", "rose5", "torusknot"};
  const std::span<const std::string_view> stateful = statefulPatternIds();
  std::vector<EditTrack> tracks;
  tracks.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    EditTrack t;
    char id[16];
    std::snprintf(id, sizeof id, "trk_%08x", static_cast<unsigned>(i) * 2654435761u);
    t.id = id;
    t.type = "spatial_object";
    t.duration = 600;
    t.volume = 0.8f;
    t.patternOn = true;
    t.patternParams.radius = 0.8f;
    switch (i % 3) {
      case 0: t.patternID = closedForm[static_cast<size_t>(i / 3) % std::size(closedForm)]; break;
      case 1: t.patternID = stateful[static_cast<size_t>(i / 3) % stateful.size()]; break;
      case 2:
        t.motionBy = "path";
        paths.setPath(t.id, wanderingPath(i));
        break;
    }
    if (i % 4 == 3) t.modRoutes = {{"lfo", "x", 0.2f}, {"lfo", "z", 0.1f}};
    tracks.push_back(std::move(t));
  }
  return tracks;
}

void DriveMotion(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  EditProjectContext context = makeDetachedEditContext();
  int64_t objects = count;
  context.player.sceneObjectCount = &objects;
  std::map<std::string, float, std::less<>> levels;
  std::vector<std::string> extraKeys;
  context.player.playerSceneObjects = &extraKeys;
  int64_t sent = 0;
  context.engine.setPosition.fill([&sent](const std::string&, float, float, float) { ++sent; });
  context.mixer.level.fill([&levels](const std::string& key) {
    const auto it = levels.find(key);
    return it != levels.end() ? it->second : 0.0f;
  });

  const std::vector<EditTrack> tracks = mixedTracks(count, *context.livePaths);
  RecordingViews views;
  views.monitorShown = true;
  for (const EditTrack& t : tracks) {
    views.addNode(t.id);
    levels[t.id] = 0.1f;
    (*context.player.trackSpreads)[t.id] = 0.3f;
  }
  views.moves.reserve(tracks.size());
  views.levels.reserve(tracks.size());
  views.transactions.reserve(4);

  TALVENMotionDriver driver{context, views, views};
  double time_s = 1.0;
  driver.driveMotion(tracks, views, time_s, 120, sampleRate);  // the stores take their tracks

  double seconds = 0, cpuSeconds = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    views.clear();
    time_s += tick_s;
    const int64_t before = testalloc::allocationsOnThisThread();
    const double cpu0 = threadCPUSeconds();
    const auto t0 = Clock::now();
    driver.driveMotion(tracks, views, time_s, 120, sampleRate);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    cpuSeconds += threadCPUSeconds() - cpu0;
    allocations += testalloc::allocationsOnThisThread() - before;
  }
  const auto ticks = static_cast<double>(state.iterations());
  state.counters["ms_per_tick"] = seconds / ticks * 1e3;
  state.counters["tick_share"] = seconds / ticks / tick_s;
  state.counters["cpu_tick_share"] = cpuSeconds / ticks / tick_s;
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / ticks;
  if (sent != static_cast<int64_t>(tracks.size()) * (state.iterations() + 1))
    state.SkipWithError("a track was not moved");
  else if (testalloc::available && allocations != 0)
    state.SkipWithError("a tick allocated");
}

}  // namespace

BENCHMARK(DriveMotion)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
