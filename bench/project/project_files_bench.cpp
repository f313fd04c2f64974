// The autosave's work: writeJSONs for 1,000 automated tracks of 100 keyframes
// each (x, y, z and volume lanes, points at the same times), which builds both
// documents, serialises them and replaces each file through a temporary file.
//
// Beside it, in the same loop and on the same bytes: one plain write of the two
// files (open, write, close; no temporary file, no sync), the least any writer
// of these bytes must do. Reported as the ratio of the two and as a share of
// the 5 s autosave tick, which runs writeJSONs on the main thread.
#include "automated_tracks.h"
#include "project/edit_project.h"
#include "support/file_text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>

namespace {

constexpr int trackCount = 1000;
constexpr int keyframeCount = 100;
constexpr double autosaveTick_s = 5.0;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void plainWrite(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BM_WriteJSONs(benchmark::State& state) {
  EditProject p(makeDetachedEditContext());
  p.setTracks(automatedTracks(trackCount, keyframeCount));
  const std::string folder = p.projectDir().toStdString();
  double writeJSONs_s = 0, plain_s = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!p.writeJSONs()) state.SkipWithError("writeJSONs failed");
    writeJSONs_s += secondsSince(start);

    state.PauseTiming();
    const std::string manifest = readFile(folder + "/manifest.json");
    const std::string spatial = readFile(folder + "/spatial.json");
    bytes = manifest.size() + spatial.size();
    state.ResumeTiming();

    start = std::chrono::steady_clock::now();
    plainWrite(folder + "/plain-manifest.json", manifest);
    plainWrite(folder + "/plain-spatial.json", spatial);
    plain_s += secondsSince(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["writeJSONs_ms"] = 1e3 * writeJSONs_s / n;
  state.counters["plain_write_ms"] = 1e3 * plain_s / n;
  state.counters["ratio"] = writeJSONs_s / plain_s;
  state.counters["share_of_tick"] = writeJSONs_s / n / autosaveTick_s;
  state.counters["json_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteJSONs)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
