// The video export beside ffmpeg in the same run:
//  - the black 93.4 s picture at 1920×1080 beside `ffmpeg -f lavfi -i color=black`
//    with the same settings (libx264, 1 fps, 100 kbit/s, keyframe interval 60, no B-frames);
//  - the mux of a 1080p movie with a stereo WAV beside `ffmpeg -i movie -i wav
//    -c:v copy -c:a aac` (the same copy and the same encoder).
//   build/test/bench/formats/bench_video
// TALVEN_BENCH_SECONDS sets the length of the movie and the WAV (600 by default);
// both are made with ffmpeg in a temporary folder, read once before timing, and
// removed afterwards.
#include "formats/video/black_video.h"
#include "formats/video/mux_video_audio.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string folder;
int seconds = 600;

std::string path(const char* name) { return folder + "/" + name; }

void black(benchmark::State& state) {
  for (auto _ : state)
    if (!writeBlackVideo(path("black.mp4"), 1920, 1080, {}, 93.4)) state.SkipWithError("black failed");
}

void ffmpegBlack(benchmark::State& state) {
  const std::string command = "ffmpeg -v error -y -f lavfi -i color=black:size=1920x1080:rate=1:duration=94 "
                              "-c:v libx264 -b:v 100k -g 59 -bf 0 -pix_fmt yuv420p '" + path("black_ff.mp4") + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}

void mux(benchmark::State& state) {
  for (auto _ : state)
    if (!muxVideoAudio(path("movie.mp4"), path("mix.wav"), path("out.mp4"), {}, 0)) state.SkipWithError("mux failed");
}

void ffmpegMux(benchmark::State& state) {
  const std::string command = "ffmpeg -v error -y -i '" + path("movie.mp4") + "' -i '" + path("mix.wav") +
                              "' -map 0:v:0 -map 1:a:0 -c:v copy -c:a aac -b:a 128k -movflags +faststart '" +
                              path("out_ff.mp4") + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("TALVEN_BENCH_SECONDS")) seconds = std::max(1, std::atoi(s));
  char base[] = "/tmp/talven-bench-video-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  const std::string length = std::to_string(seconds);
  const std::string make =
      "ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=" + length +
      " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + path("movie.mp4") + "' && ffmpeg -v error -f lavfi -i "
      "sine=frequency=440:sample_rate=48000:duration=" + length + " -ac 2 '" + path("mix.wav") + "' && cat '" +
      path("movie.mp4") + "' '" + path("mix.wav") + "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;

  for (const auto& [name, run] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"black93/ffmpeg", ffmpegBlack}, {"black93/ours", black}, {"mux/ffmpeg", ffmpegMux}, {"mux/ours", mux}})
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d s movie: mux %.2f x ffmpeg (target at most 1.5); black 93.4 s picture %.2f x ffmpeg "
              "(target at most 1.5)\n",
              seconds, reporter.ratio("mux/ours", "mux/ffmpeg"), reporter.ratio("black93/ours", "black93/ffmpeg"));
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
