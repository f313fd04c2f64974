// The play tab's per-tick work for a long queue: one queue scan (lift tests,
// peeks and length reads handed to the pool; packages' lengths read at once)
// plus the kind of every row, as the track list asks for it on a redraw, on
// the main thread. A queue of 500 rows of every kind, their files peeked and
// their lengths known, as after the first scan; the median of the rounds is
// reported as a share of one 66 ms tick (target below 10 %). The pool's jobs
// run between the timed parts.
//   build/test/bench/player/bench_player_tab [--rows=500] [--rounds=50]
#include "core/play_queue.h"
#include "long_queue.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::secondsOf;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rows = std::max(1, std::atoi(option(argc, argv, "rows", "500").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "50").c_str()));

  benchsupport::fillLongQueue(rows, QStringLiteral("bench_player_tab"), QStringLiteral("row"));
  PlayerTabModel model(PlayerTabServices{}, benchsupport::standInLengths());
  model.ticker().stop();
  model.scanQueue();
  benchsupport::settlePool();

  std::vector<double> times;
  int lifts = 0;
  for (int round = 0; round < rounds; ++round) {
    times.push_back(secondsOf([&] {
      model.scanQueue();
      for (const QString& path : playQueue) lifts += model.kindOf(path) == PlayerItemKind::lift;
    }));
    benchsupport::settlePool();
  }
  const double tick_s = PlayerTabModel::kTickMs / 1000.0;
  const double scan_s = median(times);
  std::printf("%d rows, median of %d rounds (%d lifted rows seen):\n", rows, rounds, lifts);
  std::printf("  scanQueue + %d kinds: %.3f ms = %.2f %% of a %d ms tick (target < 10 %%)\n", rows, scan_s * 1e3,
              100.0 * scan_s / tick_s, PlayerTabModel::kTickMs);
  talvenQueueClear();
  return 0;
}
