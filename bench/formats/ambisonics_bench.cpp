// The Ambisonics and binaural renders beside a peer in the same run:
//  - a third-order render (16 channels) of 32 moving objects fed from one
//    32-channel file, beside the downfold of the same scene to 9.1.6 (16
//    channels: same sources, same output width);
//  - the binaural step of a 7.1.4 file, beside sox folding the same file
//    12 → 2 with remix (the same reads and writes, without the filters and
//    delays per ear).
//   build/test/bench/formats/bench_ambisonics
// TALVEN_BENCH_SECONDS sets the length of both files (600 by default). They
// are made with sox in a temporary folder, read once before timing, and
// removed afterwards.
#include "formats/render/ambisonics_render.h"
#include "formats/render/binaural_render.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string folder;
int seconds = 600;

std::string path(const char* name) { return folder + "/" + name; }

TALVENNeutralScene movingScene() {
  TALVENNeutralScene scene;
  scene.meta = {"bench", "", 48000, 24, "24", static_cast<double>(seconds)};
  for (int i = 0; i < 32; ++i) {
    TALVENNeutralElement e;
    e.id = "o" + std::to_string(i);
    e.kind = "object";
    e.audio.fileURL = path("in32.wav");
    e.audio.channels = {i};
    const double angle = 2 * M_PI * i / 32;
    const auto x = static_cast<float>(std::sin(angle)), z = static_cast<float>(std::cos(angle));
    e.trajectory = {{0, x, 0, z, 0}, {static_cast<double>(seconds), -x, 0.5f, -z, 0}};
    scene.elements.push_back(e);
  }
  return scene;
}

void hoa3(benchmark::State& state) {
  const TALVENNeutralScene scene = movingScene();
  for (auto _ : state)
    if (!renderAmbisonics(scene, 3, path("hoa3.wav"))) state.SkipWithError("render failed");
}

void downfold916(benchmark::State& state) {
  const TALVENNeutralScene scene = movingScene();
  for (auto _ : state)
    if (!downfoldScene(scene, "9.1.6", path("bed916.wav"))) state.SkipWithError("downfold failed");
}

void binauralStep(benchmark::State& state) {
  const TALVENBinauralHead head = binauralHead("");
  for (auto _ : state)
    if (!renderBinauralLayout(path("in714.wav"), "7.1.4", path("bin.wav"), head))
      state.SkipWithError("binaural failed");
}

void soxRemix(benchmark::State& state) {
  const std::string command = "sox -V1 '" + path("in714.wav") + "' -b 24 '" + path("remix.wav") +
                              "' remix 1,3,5,7,9,11 2,4,6,8,10,12";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
}
}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(1, std::atoi(s));
  char base[] = "/tmp/talven-bench-ambi-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string length = std::to_string(seconds);
  const std::string make = "sox -n -r 48000 -c 32 -b 24 '" + path("in32.wav") + "' synth " + length +
                           " pinknoise vol 0.1 && sox -n -r 48000 -c 12 -b 24 '" + path("in714.wav") + "' synth " +
                           length + " pinknoise vol 0.1 && cat '" + path("in32.wav") + "' '" + path("in714.wav") +
                           "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;

  for (const auto& [name, run] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"moving32/downfold916", downfold916},
           {"moving32/hoa3", hoa3},
           {"fold714/sox-remix", soxRemix},
           {"fold714/binaural", binauralStep}})
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d s: third-order render %.2f x the 9.1.6 downfold (target at most 1.5); "
              "binaural step %.2f x sox remix (target at most 4)\n",
              seconds, reporter.ratio("moving32/hoa3", "moving32/downfold916"),
              reporter.ratio("fold714/binaural", "fold714/sox-remix"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
