// The live push's work after a pause in editing, for 500 automated tracks of
// 1,000 keyframes each (x, y, z and volume lanes, points at the same times):
// every track's keyframes from its lanes in the engine's form
// (engineMovements), handed to the engine as the program's wiring does.
// Reported as milliseconds of CPU (the thread's own time, so that other work
// on the machine does not count) and of wall time, and as a share of the
// 0.15 s debounce, the time a user waits between the last edit and the push;
// the target is a third of it. Two pushes before the measurement warm the
// allocator as the program's earlier pushes do: the engine holds one list
// while the next is made, so only from the third push on does a push find the
// memory of a freed list to reuse instead of fresh pages (on a virtual
// machine under load the first two cost some twenty times more).
//
// Beside it, in the same run and on the same tracks: the route through text
// the push took before, the movements written as the project files write them
// and decoded as the engine reads text.
#include "automated_tracks.h"
#include "core/player_state.h"
#include "core/spatial.h"
#include "project/edit_project.h"
#include "project/engine_movements.h"
#include "project/keyframe_json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

constexpr int trackCount = 500;
constexpr int keyframeCount = 1000;
constexpr double debounce_s = 0.15;

EditProject& project() {
  static const auto p = [] {
    auto made = std::make_unique<EditProject>(makeDetachedEditContext());
    made->setTracks(automatedTracks(trackCount, keyframeCount));
    return made;
  }();
  return *p;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Push>
void measure(benchmark::State& state, Push push) {
  EditProject& p = project();
  // The engine's side of the hand-over, as the program fills it: the list becomes its active movements.
  std::vector<TALVENMovement> engineKeeps;
  engineSetMovementsHook.fill([&](std::vector<TALVENMovement> movements) { engineKeeps = std::move(movements); });
  push(p);
  push(p);
  double wall_s = 0, cpu_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    push(p);
    cpu_s += threadCpuSeconds() - cpuStart;
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(engineKeeps.data());
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu_s / n * 1e3;
  state.counters["wall_ms"] = wall_s / n * 1e3;
  state.counters["share_of_debounce"] = cpu_s / n / debounce_s;
  size_t keyframes = 0;
  for (const TALVENMovement& m : engineKeeps) keyframes += m.keyframes.size();
  state.counters["keyframes"] = static_cast<double>(keyframes);
  engineSetMovementsHook.clear();
}

void BM_LivePush(benchmark::State& state) {
  measure(state, [](const EditProject& p) { talvenSetMovementList(std::move(*engineMovements(p.tracks()))); });
}
BENCHMARK(BM_LivePush)->Unit(benchmark::kMillisecond);

void BM_LivePushAsText(benchmark::State& state) {
  measure(state, [](const EditProject& p) {
    std::vector<EditMovement> movements;
    for (const EditTrack& track : p.tracks())
      if (std::vector<EditKeyframe> keyframes = track.keyframes(); !keyframes.empty())
        movements.push_back({track.id, track.interpolation, std::move(keyframes)});
    talvenSetMovements(*prettyMovementsJSON(movements, 0));
  });
}
BENCHMARK(BM_LivePushAsText)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
