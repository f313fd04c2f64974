// Cost of the timeline's clip rows as a share of a 60 Hz frame, over 256 and
// 1,024 tracks whose files hold 10^5 peaks each (2,000 s at 50 peaks a second),
// every clip selected-looking alike: unselected, with a fade-in and a fade-out,
// at 20 points per second in a panel 1,180 points wide.
//   redrawAllRows: each iteration first steps the zoom (20 and 20.25 points per
//     second in turn, not timed), then paints the visible 1,180 points of every
//     clip row into one QImage: every row draws its clip anew.
//   paintAllRows: the same paint with nothing changed in between (what a
//     repaint of all rows costs when only something over them moved).
//   paintPlayheadStrip: the same rows, each repainting only the 2-point strip
//     a moving playhead uncovers.
//   moveEvent: one pointer move of a clip drag (the drawn start and the time
//     label follow; the project is not written).
// Same project, same panel and same image in every iteration of a figure.
//   build/test/bench/timeline/bench_clip_rows
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "timeline/clips/clip_row.h"
#include "timeline/lanes/track_stack.h"
#include "timeline/panel/timeline_panel.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kViewW = 1180;

EditTracks clipTracks(int count) {
  EditTracks tracks;
  std::vector<float> peaks(100000);
  for (size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
  for (int i = 0; i < count; ++i) {
    EditTrack t;
    t.id = "t" + std::to_string(i + 1);
    t.name = "Clip " + std::to_string(i + 1);
    t.type = "spatial_object";
    t.number = i + 1;
    t.duration = 2000;
    t.peaks = peaks;
    t.fadeIn = 2, t.fadeOut = 3, t.fadeOutCurve = "exp";
    tracks.push_back(std::move(t));
  }
  return tracks;
}

struct Rig {
  EditProject edit{makeDetachedEditContext()};
  std::unique_ptr<TimelinePanel> panel;
  explicit Rig(int count) {
    edit.setTracks(clipTracks(count));
    panel = std::make_unique<TimelinePanel>(std::make_unique<TimelinePanelModel>(edit, 0.0, nullptr, true),
                                            TimelinePanelServices{});
    panel->resize(kViewW + 220, 600);
    panel->show();
    QCoreApplication::sendPostedEvents();
  }
  QWidget* row(int i) { return panel->lanes()->mainRow("t" + std::to_string(i + 1)); }
};

void paintRows(benchmark::State& state, int stripW, bool zoomStep = false) {
  const int count = static_cast<int>(state.range(0));
  Rig rig(count);
  const int rowH = rig.row(0)->height();
  QImage image(kViewW, rowH, QImage::Format_ARGB32_Premultiplied);
  const QRegion region(stripW < kViewW ? 600 : 0, 0, stripW, rowH);
  bool stepped = false;
  const auto paintAll = [&] {
    for (int i = 0; i < count; ++i) {
      QPainter painter(&image);
      rig.row(i)->render(&painter, QPoint(), region, QWidget::RenderFlags());
    }
  };
  paintAll();  // every row has painted once before the first timed paint
  for (auto _ : state) {
    if (zoomStep) {
      state.PauseTiming();
      stepped = !stepped;
      rig.panel->model().setPxPerSec(stepped ? 20.25 : 20);
      state.ResumeTiming();
    }
    paintAll();
    benchmark::DoNotOptimize(image.constBits());
  }
  benchsupport::setFrameShare(state, kFrameSeconds);
}

void redrawAllRows(benchmark::State& state) { paintRows(state, kViewW, true); }
void paintAllRows(benchmark::State& state) { paintRows(state, kViewW); }
void paintPlayheadStrip(benchmark::State& state) { paintRows(state, 2); }

void moveEvent(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  QWidget* row = rig.row(0);
  const QPoint from(40, 10);
  QTest::mousePress(row, Qt::LeftButton, {}, from);
  int step = 0;
  for (auto _ : state) {
    QTest::mouseMove(row, from + QPoint(10 + (step++ % 200), 0));
  }
  QTest::mouseRelease(row, Qt::LeftButton, {}, from + QPoint(10, 0));
  benchsupport::setFrameShare(state, kFrameSeconds);
}

}  // namespace

BENCHMARK(redrawAllRows)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(paintAllRows)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(paintPlayheadStrip)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(moveEvent)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
