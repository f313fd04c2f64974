// The live push's work after a pause in editing: every track's keyframes from
// its lanes (buildLiveMovements) and their compact JSON, for 500 automated
// tracks of 1,000 keyframes each (x, y, z and volume lanes, points at the same
// times). Reported as a share of the 0.15 s debounce, the time a user waits
// between the last edit and the push.
//
// Beside it, in the same run and on the same movements: the JSON written through
// a nlohmann::json tree, the obvious alternative to the hand-written writer; and
// the engine's side of the push, core's decoding of the same bytes.
#include "automated_tracks.h"
#include "project/edit_project.h"
#include "core/spatial.h"
#include "project/keyframe_json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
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

nlohmann::json treeOf(const std::vector<EditMovement>& movements) {
  nlohmann::json list = nlohmann::json::array();
  for (const EditMovement& m : movements) {
    nlohmann::json keyframes = nlohmann::json::array();
    for (const EditKeyframe& k : m.keyframes) {
      nlohmann::json o{{keyframeKeys::time, k.time}, {keyframeKeys::interpolation, m.interpolation}};
      if (k.position)
        o[keyframeKeys::position] = {
            {keyframeKeys::x, k.position->x}, {keyframeKeys::y, k.position->y}, {keyframeKeys::z, k.position->z}};
      if (k.volume) o[keyframeKeys::volume] = *k.volume;
      if (k.pitchShift) o[keyframeKeys::pitchShift] = *k.pitchShift;
      keyframes.push_back(std::move(o));
    }
    list.push_back({{keyframeKeys::trackId, m.trackId}, {keyframeKeys::keyframes, std::move(keyframes)}});
  }
  return list;
}

template <typename Serialise>
void measure(benchmark::State& state, Serialise serialise) {
  EditProject& p = project();
  double total_s = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string json = serialise(p.buildLiveMovements());
    total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.counters["share_of_debounce"] = total_s / static_cast<double>(state.iterations()) / debounce_s;
  state.counters["json_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_LivePush(benchmark::State& state) {
  measure(state, [](const std::vector<EditMovement>& m) { return std::move(*compactMovementsJSON(m)); });
}
BENCHMARK(BM_LivePush)->Unit(benchmark::kMillisecond);

void BM_LivePushThroughJsonTree(benchmark::State& state) {
  measure(state, [](const std::vector<EditMovement>& m) { return treeOf(m).dump(); });
}
BENCHMARK(BM_LivePushThroughJsonTree)->Unit(benchmark::kMillisecond);

void BM_LivePushDecode(benchmark::State& state) {
  const std::string json = *compactMovementsJSON(project().buildLiveMovements());
  double total_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<TALVENMovement> movements = decodeMovements(json);
    total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(movements.data());
  }
  state.counters["share_of_debounce"] = total_s / static_cast<double>(state.iterations()) / debounce_s;
}
BENCHMARK(BM_LivePushDecode)->Unit(benchmark::kMillisecond);

}  // namespace
