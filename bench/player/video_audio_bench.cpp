// Copying the 6-channel 48 kHz audio of a movie into a float WAV, beside FFmpeg's
// own command line doing the same work in the same run
// (`ffmpeg -i movie -map 0:a:0 -c:a pcm_f32le out.wav`): same movie, same
// output format, one after the other in each round. The medians of the rounds
// give the ratio extract / ffmpeg (target at most 1.2).
//   build/test/bench/player/bench_video_audio [--minutes=10] [--rounds=3] [--codec=aac|pcm_s24le] [--folder=/var/tmp]
// The movie (a small test picture at 5 frames a second, a sine on six
// channels) is made by ffmpeg in a temporary folder, removed at the end.
#include "player/video_audio.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using benchsupport::option;
using benchsupport::run;
using benchsupport::median;
using benchsupport::secondsOf;

}  // namespace

int main(int argc, char** argv) {
  const double minutes = std::atof(option(argc, argv, "minutes", "10").c_str());
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  const std::string codec = option(argc, argv, "codec", "aac");
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-video-audio-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string movie = folder + (codec == "aac" ? "/movie.mp4" : "/movie.mov");
  const std::string seconds = std::to_string(minutes * 60);
  if (!run("ffmpeg -v error -y -f lavfi -i testsrc=d=" + seconds + ":s=320x240:r=5 -f lavfi -i sine=d=" + seconds +
           ":sample_rate=48000 -filter_complex "
           "'[1:a]pan=5.1|c0=c0|c1=0.5*c0|c2=0.25*c0|c3=0.125*c0|c4=0.7*c0|c5=0.3*c0[a]' -map 0:v -map '[a]' "
           "-c:v mpeg4 -c:a " + codec + " '" + movie + "'")) {
    std::fprintf(stderr, "cannot make the movie\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::vector<double> ffmpegSeconds, extractSeconds;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    ffmpegSeconds.push_back(secondsOf([&] {
      ok &= run("ffmpeg -v error -y -i '" + movie + "' -map 0:a:0 -c:a pcm_f32le '" + folder + "/ffmpeg.wav'");
    }));
    std::filesystem::remove(folder + "/ffmpeg.wav");
    extractSeconds.push_back(secondsOf([&] { ok &= extractVideoAudio(movie, folder + "/extract.wav"); }));
    std::filesystem::remove(folder + "/extract.wav");
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double ffmpeg = median(ffmpegSeconds), extract = median(extractSeconds);
  std::printf("6 channels, 48 kHz, %s, %.1f min, median of %d rounds:\n", codec.c_str(), minutes, rounds);
  std::printf("  ffmpeg -map 0:a:0 -c:a pcm_f32le %.2f s, extractVideoAudio %.2f s\n", ffmpeg, extract);
  std::printf("  extract / ffmpeg = %.2f (target <= 1.2)\n", extract / ffmpeg);
  return 0;
}
