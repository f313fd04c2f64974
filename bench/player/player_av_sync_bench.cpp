// Picture against sound on the media player over a long movie: a movie with a
// white flash picture and a click at every whole second plays in real time on
// the null device; each time a flash picture is shown, the engine's sound clock
// (where the click is being played) is read beside the flash's time. Reports
// the largest and the median difference against the length of one picture
// (target: largest below one picture over 10 minutes).
//   build/test/bench/player/bench_player_av_sync [--minutes=10] [--fps=25] [--folder=/var/tmp]
#include "player/player_av_engine.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::run;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double minutes = std::atof(option(argc, argv, "minutes", "10").c_str());
  const int fps = std::max(1, std::atoi(option(argc, argv, "fps", "25").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-player-sync-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string movie = folder + "/flash.mp4";
  const std::string seconds = std::to_string(minutes * 60);
  const std::string frame = std::to_string(1.0 / fps);
  // Black pictures, white for the first picture of every second; a 5 ms click
  // at every whole second.
  if (!run("ffmpeg -v error -y -f lavfi -i \"color=c=black:s=160x90:r=" + std::to_string(fps) + ":d=" + seconds +
           "\" -f lavfi -i \"aevalsrc=if(lt(mod(t\\,1)\\,0.005)\\,0.8*sin(2*PI*1000*t)\\,0):s=48000:d=" + seconds +
           "\" -vf \"drawbox=enable='lt(mod(t,1)," + frame + ")':color=white:t=fill\" -c:v mpeg4 -q:v 3 -c:a aac '" +
           movie + "'")) {
    std::fprintf(stderr, "cannot make the movie\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  PlayerAVEngine engine(TLVABOutput{{}, NullDevicePace::realTime, {}});
  std::vector<double> drift;
  QObject::connect(&engine.movie(), &MoviePlayer::frameShown, [&](const QImage& picture, double pts_s) {
    if (qGray(picture.pixel(picture.width() / 2, picture.height() / 2)) < 128) return;
    drift.push_back(std::fabs(engine.currentTime() - pts_s));
  });
  bool ended = false;
  engine.onEnded = [&] { ended = true; };
  engine.load(QString::fromStdString(movie));
  engine.play();
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  engine.stop();
  std::filesystem::remove_all(folder);
  if (drift.empty()) {
    std::fprintf(stderr, "no flash was shown\n");
    return 1;
  }
  const double largest = *std::max_element(drift.begin(), drift.end());
  std::printf("%.1f min at %d pictures a second, %zu flashes:\n", minutes, fps, drift.size());
  std::printf("  picture - sound: median %.1f ms, largest %.1f ms; one picture %.1f ms (target: largest below)\n",
              median(drift) * 1000, largest * 1000, 1000.0 / fps);
  return 0;
}
