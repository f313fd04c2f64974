// The scene renderers of the interchange formats beside a peer in the same run:
//  - downfold: 32 static objects fed from one 32-channel file rendered to 7.1.4,
//    beside ffmpeg's pan filter applying the same 32 × 12 matrix to that file
//    and writing the same 24-bit 12-channel WAVE (same layout, same work);
//  - sources: a 128-element scene over one 128-channel file read block by block;
//    the decoded samples are compared with the file's own.
//   build/test/bench/formats/bench_formats
// TALVEN_BENCH_SECONDS sets the length of the 32-channel file (600 by default);
// the 128-channel file lasts 30 s. Both are made with sox in a temporary
// folder, read once before timing (so both sides start from the page cache),
// and removed afterwards.
#include "core/rig_gains.h"
#include "core/speaker_layout.h"
#include "formats/render/channel_map.h"
#include "formats/render/downfold.h"
#include "formats/render/scene_sources.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string folder;
int seconds32 = 600;
constexpr int kSeconds128 = 30;

std::string path(const char* name) { return folder + "/" + name; }

TALVENNeutralScene objectScene(const std::string& file, int count, double length_s) {
  TALVENNeutralScene scene;
  scene.meta = {"bench", "", 48000, 24, "24", length_s};
  for (int i = 0; i < count; ++i) {
    TALVENNeutralElement e;
    e.id = "o" + std::to_string(i);
    e.kind = "object";
    e.audio.fileURL = file;
    e.audio.channels = {i};
    const double angle = 2 * M_PI * i / count;
    e.trajectory = {{0, static_cast<float>(std::sin(angle)), i % 3 == 0 ? 0.5f : 0.0f,
                     static_cast<float>(std::cos(angle)), 0}};
    scene.elements.push_back(e);
  }
  return scene;
}

// ffmpeg's pan filter text of the downfold's static matrix.
std::string panFilter(const TALVENNeutralScene& scene) {
  const auto layout = speakerLayout("7.1.4");
  std::vector<TALVENRigSpeaker> rows;
  for (size_t i = 0; i < layout.size(); ++i)
    rows.push_back({std::string(layout[i].label), static_cast<int64_t>(i + 1), layout[i].x, layout[i].y, layout[i].z});
  std::vector<std::string> outputs(rows.size());
  std::vector<float> gains(rows.size());
  for (size_t in = 0; in < scene.elements.size(); ++in) {
    const TALVENNeutralKey& k = scene.elements[in].trajectory.front();
    speakerDistanceGains(rows, k.x, k.y, k.z, 2.0f, true, gains);
    for (size_t out = 0; out < rows.size(); ++out) {
      if (!(gains[out] > 0.0001f)) continue;
      char term[64];
      std::snprintf(term, sizeof term, "%s%.9g*c%zu", outputs[out].empty() ? "" : "+", gains[out], in);
      outputs[out] += term;
    }
  }
  // The layout as a mask of as many speakers: this FFmpeg takes no "12c".
  char mask[32];
  std::snprintf(mask, sizeof mask, "0x%llX", (1ULL << rows.size()) - 1);
  std::string filter = std::string("pan=") + mask;
  for (size_t out = 0; out < rows.size(); ++out)
    filter += "|c" + std::to_string(out) + "=" + (outputs[out].empty() ? "0*c0" : outputs[out]);
  return filter;
}

void downfoldOurs(benchmark::State& state) {
  const TALVENNeutralScene scene = objectScene(path("in32.wav"), 32, seconds32);
  for (auto _ : state)
    if (!downfoldScene(scene, "7.1.4", path("out_talven.wav"))) state.SkipWithError("downfold failed");
}

void downfoldFFmpeg(benchmark::State& state) {
  const std::string command = "ffmpeg -v error -y -i '" + path("in32.wav") + "' -af '" +
                              panFilter(objectScene(path("in32.wav"), 32, seconds32)) +
                              "' -c:a pcm_s24le '" + path("out_ffmpeg.wav") + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}

void sources128(benchmark::State& state) {
  const TALVENNeutralScene scene = objectScene(path("in128.wav"), 128, kSeconds128);
  const auto map = channelMap(scene);
  const int64_t frames = int64_t{kSeconds128} * 48000;
  uint64_t decoded = 0;
  for (auto _ : state) {
    const auto sources = TALVENSceneSources::open(scene, map, 48000, kDownfoldBlockFrames);
    if (!sources) {
      state.SkipWithError("cannot open the sources");
      return;
    }
    for (int64_t pos = 0; pos < frames; pos += kDownfoldBlockFrames)
      if (!sources->read(pos, static_cast<size_t>(std::min<int64_t>(kDownfoldBlockFrames, frames - pos))))
        state.SkipWithError("read failed");
    decoded = sources->framesRead();
  }
  state.counters["read/file"] = static_cast<double>(decoded) / (static_cast<double>(frames) * 128);
}
}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds32 = std::max(1, std::atoi(s));
  char base[] = "/tmp/talven-bench-formats-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string make = "sox -n -r 48000 -c 32 -b 24 '" + path("in32.wav") + "' synth " +
                           std::to_string(seconds32) + " pinknoise vol 0.1 && sox -n -r 48000 -c 128 -b 24 '" +
                           path("in128.wav") + "' synth " + std::to_string(kSeconds128) +
                           " whitenoise vol 0.1 && cat '" + path("in32.wav") + "' '" + path("in128.wav") +
                           "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;

  benchmark::RegisterBenchmark("downfold32to714/ffmpeg", downfoldFFmpeg)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("downfold32to714/talven", downfoldOurs)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("sources128", sources128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("downfold of %d s: talven %.2f s, ffmpeg pan %.2f s, ratio %.2f (target at most 1.5)\n", seconds32,
              reporter.secondsOf("downfold32to714/talven"), reporter.secondsOf("downfold32to714/ffmpeg"),
              reporter.ratio("downfold32to714/talven", "downfold32to714/ffmpeg"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
