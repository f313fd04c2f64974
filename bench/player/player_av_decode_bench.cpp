// The media player decoding and converting a stereo AAC file to 48 kHz float
// through the null device (played as fast as the machine runs, until its end
// is told), beside FFmpeg's own command line doing the same conversion in the
// same run (`ffmpeg -i x.m4a -ar 48000 -f f32le -`). The medians of the rounds
// give the ratio engine / ffmpeg (target at most 1.3).
//   build/test/bench/player/bench_player_av_decode [--minutes=10] [--rounds=3] [--folder=/var/tmp]
// The file (two sines at 44.1 kHz) is made by ffmpeg in a temporary folder,
// removed at the end.
#include "player/player_av_engine.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::run;
using benchsupport::secondsOf;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double minutes = std::atof(option(argc, argv, "minutes", "10").c_str());
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-player-av-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string file = folder + "/x.m4a";
  const std::string seconds = std::to_string(minutes * 60);
  if (!run("ffmpeg -v error -y -f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=44100:d=" + seconds +
           "' -c:a aac -b:a 192k '" + file + "'")) {
    std::fprintf(stderr, "cannot make the file\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  PlayerAVEngine engine(TLVABOutput{{}, NullDevicePace::asFastAsPossible, {}});
  bool ended = false;
  engine.onEnded = [&] { ended = true; };
  std::vector<double> ffmpegSeconds, engineSeconds;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    ffmpegSeconds.push_back(secondsOf([&] {
      ok &= run("ffmpeg -v error -y -i '" + file + "' -ar 48000 -f f32le - > /dev/null");
    }));
    engineSeconds.push_back(secondsOf([&] {
      ended = false;
      engine.load(QString::fromStdString(file));
      engine.play();
      while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }));
    engine.stop();
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double ffmpeg = median(ffmpegSeconds), player = median(engineSeconds);
  std::printf("stereo AAC 44.1 kHz -> 48 kHz float, %.1f min, median of %d rounds:\n", minutes, rounds);
  std::printf("  ffmpeg -ar 48000 -f f32le %.2f s, PlayerAVEngine (null device) %.2f s\n", ffmpeg, player);
  std::printf("  engine / ffmpeg = %.2f (target <= 1.3)\n", player / ffmpeg);
  return 0;
}
