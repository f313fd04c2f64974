// The in-process MP4 mux of a 1080p H.264 movie with a 7.1.4 IAMF sound of the
// same length, beside cp of both inputs in the same run (the same bytes read
// and written, without the demux of the picture and the boxes).
//   build/test/bench/formats/bench_mp4_mux
// TALVEN_BENCH_SECONDS sets the length (600 by default). The movie is made by
// ffmpeg, the IAMF file by our writer, in a temporary folder; both are read
// once before timing and removed afterwards.
#include "formats/iamf/iamf_file.h"
#include "formats/iamf/mp4_mux.h"
#include "formats/iamf/tool_runner.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string folder;
int seconds = 600;

std::string path(const char* name) { return folder + "/" + name; }

void mux(benchmark::State& state) {
  for (auto _ : state)
    if (!muxMP4(path("mix.iamf"), path("movie.mp4"), path("out.mp4"), 0.5)) state.SkipWithError("mux failed");
}

void copy(benchmark::State& state) {
  const std::string command = "cp '" + path("mix.iamf") + "' '" + path("copy.iamf") + "' && cp '" +
                              path("movie.mp4") + "' '" + path("copy.mp4") + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
}

bool writeSound() {
  std::string error;
  auto writer = TALVENIAMFWriter::create(path("mix.iamf"), "7.1.4", 48000, &error);
  if (!writer) return false;
  std::vector<uint8_t> block(4800 * 12 * 3);
  uint32_t state = 1;
  for (uint8_t& b : block) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  for (int i = 0; i < seconds * 10; ++i)
    if (!writer->writeEncoded(block.data(), 4800)) return false;
  return writer->finish(-23.0f, -1.0f);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(1, std::atoi(s));
  char base[] = "/tmp/talven-bench-mp4mux-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  setTalvenToolFolder(folder);  // no MP4Box: the in-process mux
  const std::string make = "ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=" +
                           std::to_string(seconds) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
                           path("movie.mp4") + "'";
  if (std::system(make.c_str()) != 0 || !writeSound() ||
      std::system(("cat '" + path("movie.mp4") + "' '" + path("mix.iamf") + "' > /dev/null").c_str()) != 0)
    return 1;

  for (const auto& [name, run] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"mp4/cp", copy}, {"mp4/iamf-mux", mux}})
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d s 1080p movie with 7.1.4 IAMF: mux %.2f x cp of both inputs (target at most 1.5)\n", seconds,
              reporter.ratio("mp4/iamf-mux", "mp4/cp"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
