// Cost of the pattern grid's thumbnails, as a share of a 60 Hz frame.
//   allThumbnailPoints: each iteration computes the points of all 156
//     catalogue thumbnails (74 × 44) as the cells would, the sixteen stateful
//     ones with their 600 simulation steps; the notes set 50 ms for all 156,
//     three frames.
//   visibleGroupPaint: each iteration paints the grid view, 300 points wide,
//     showing one group (12 cells and their thumbnails, Orbital), into an image:
//     what a redraw of the view costs; the target is one frame.
//   directionChange: each iteration hands the grid a new direction (1 and 0
//     in turn), which rebuilds its 12 cells, and paints it: the redraw after a
//     click on a direction segment; the target is one frame (16 ms).
// Events the work posts (layouts, deletion of replaced cells) are handled
// within each iteration, as the event loop would.
//   build/test/bench/motion/bench_pattern_thumbs
#include "motion/pattern_grid_view.h"
#include "motion/pattern_thumb.h"
#include "project/pattern_catalogue.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void allThumbnailPoints(benchmark::State& state) {
  size_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (const TALVENPatternCategory& group : patternCatalogue())
      for (std::string_view id : group.ids) points += PatternThumb::curvePoints(id, 1, 74, 44).size();
    benchmark::DoNotOptimize(points);
  }
  benchsupport::setFrameShare(state, kFrameSeconds);
  state.counters["points"] = double(points);
}

void paint(PatternGridView& grid, QImage& into) {
  QCoreApplication::sendPostedEvents();
  grid.render(&into);
}

// The grid on the Orbital group, shown and painted once.
struct ShownGrid {
  PatternGridView grid{"circle", PatternParams(), 4, nullptr};
  QImage image;
  ShownGrid() {
    grid.resize(300, 900);
    grid.show();
    image = QImage(grid.size(), QImage::Format_ARGB32_Premultiplied);
    paint(grid, image);
  }
};

void visibleGroupPaint(benchmark::State& state) {
  ShownGrid shown;
  for (auto _ : state) paint(shown.grid, shown.image);
  benchsupport::setFrameShare(state, kFrameSeconds);
}

void directionChange(benchmark::State& state) {
  ShownGrid shown;
  PatternParams params;
  for (auto _ : state) {
    params.dir = params.dir == 0 ? 1.0f : 0.0f;
    shown.grid.setValues("circle", params, 4);
    paint(shown.grid, shown.image);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  benchsupport::setFrameShare(state, kFrameSeconds);
}

}  // namespace

BENCHMARK(allThumbnailPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(visibleGroupPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(directionChange)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
