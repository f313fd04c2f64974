// The play tab's track list with a queue of 500 rows of every kind, 760 × 560
// points as in the tab: building the list (its rows' titles, kinds, badges
// and lengths) and painting all of it into an image, and one redraw after rev
// moves (the rows read again and the rows' area painted, as the program
// repaints it: the visible rows, without the scroll bar). Medians of the
// rounds as a share of a 60 Hz frame (targets below 20 % and below 5 %). The
// files need not exist: their peeks are made once before the rounds and their
// lengths come from stand-ins. The background work a round starts finishes
// between rounds.
//   build/test/bench/player/bench_player_track_list [--rows=500] [--rounds=50]
#include "long_queue.h"
#include "player/player_track_list_view.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = std::max(1, std::atoi(benchsupport::option(argc, argv, "rows", "500").c_str()));
  const int rounds = std::max(1, std::atoi(benchsupport::option(argc, argv, "rounds", "50").c_str()));

  benchsupport::fillLongQueue(rows, QStringLiteral("bench_track_list"), QStringLiteral("Track number "));
  PlayerTabModel model(PlayerTabServices{}, benchsupport::standInLengths());
  model.ticker().stop();
  model.scanQueue();
  benchsupport::settlePool();
  model.setActiveIndex(3);
  model.setSelectedIdx(5);

  const QSize size(760, 560);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  std::unique_ptr<PlayerTrackListView> list;
  std::vector<double> builds, redraws;
  for (int round = 0; round < rounds; ++round) {
    list.reset();
    image.fill(Qt::black);
    builds.push_back(benchsupport::secondsOf([&] {
      list = std::make_unique<PlayerTrackListView>(model);
      list->resize(size);
      list->render(&image);
    }));
    // A rev change repaints the rows widget alone (its height, and so the
    // scroll bar, stays): the scroll area's viewport holds just that.
    QWidget* rowsArea = list->rowsArea()->viewport();
    redraws.push_back(benchsupport::secondsOf([&] {
      model.bumpRev();
      rowsArea->render(&image);
    }));
    benchsupport::settlePool();  // the covers asked for come back, as between frames in the program
  }
  const double frame_s = 1.0 / 60.0;
  const double build_s = benchsupport::median(builds), redraw_s = benchsupport::median(redraws);
  std::printf("track list, %d rows, %d x %d, median of %d rounds:\n", rows, size.width(), size.height(), rounds);
  std::printf("  build and paint: %.3f ms = %.1f %% of a 60 Hz frame (target < 20 %%)\n", build_s * 1e3,
              100.0 * build_s / frame_s);
  std::printf("  redraw after rev: %.3f ms = %.1f %% of a 60 Hz frame (target < 5 %%)\n", redraw_s * 1e3,
              100.0 * redraw_s / frame_s);
  talvenQueueClear();
  return 0;
}
