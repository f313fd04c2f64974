// Baking a ten-minute path into a track's position lanes: 6,000 samples (one
// per 0.1 s) on the x, y and z lanes of an empty track. The bulk write is
// measured beside three single-point writes per sample, the way a bake wrote
// before, in the same run. The bulk write should stay within 100 ms.
#include "project/edit_project.h"
#include "project/path.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int sampleCount = 6000;

std::vector<TALVENPathSample> tenMinutes() {
  std::vector<TALVENPathSample> samples;
  samples.reserve(sampleCount);
  for (int k = 0; k < sampleCount; ++k) {
    const double t = k / 10.0;
    samples.push_back({t, {static_cast<float>(std::sin(t)), 1.0f, static_cast<float>(std::cos(t))}});
  }
  return samples;
}

std::unique_ptr<EditProject> projectWithOneTrack() {
  auto project = std::make_unique<EditProject>(makeDetachedEditContext());
  EditTrack track;
  track.id = "a";
  track.type = "spatial_object";
  project->setTracks({track});
  return project;
}

template <typename Bake>
void measure(benchmark::State& state, Bake bake) {
  const std::vector<TALVENPathSample> samples = tenMinutes();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<EditProject> project = projectWithOneTrack();
    state.ResumeTiming();
    bake(*project, samples);
    benchmark::DoNotOptimize(project->tracks().front().laneZ.data());
    state.PauseTiming();
    project.reset();
    state.ResumeTiming();
  }
}

void BM_BakeBulk(benchmark::State& state) {
  measure(state, [](EditProject& p, const std::vector<TALVENPathSample>& samples) { p.setLanePoints("a", samples); });
}
BENCHMARK(BM_BakeBulk)->Unit(benchmark::kMillisecond);

void BM_BakePointByPoint(benchmark::State& state) {
  measure(state, [](EditProject& p, const std::vector<TALVENPathSample>& samples) {
    for (const TALVENPathSample& s : samples) {
      p.setLanePoint("a", "x", s.time, s.position.x);
      p.setLanePoint("a", "y", s.time, s.position.y);
      p.setLanePoint("a", "z", s.time, s.position.z);
    }
  });
}
BENCHMARK(BM_BakePointByPoint)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
