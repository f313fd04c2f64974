// Cost of the track sheet over 1,000 tracks, as a share of a 60 Hz frame.
//   searchKeystroke: each iteration types "7" into the empty search (the table
//     keeps the 271 tracks whose name or number holds a 7) and takes it out
//     again (all 1,000 rows come back); the figure is the mean of the two
//     keystrokes, with the filters off, the same project and the same sheet in
//     every iteration.
//   openSheet: each iteration builds and shows the sheet over the same project
//     and closes it again.
// In both, the events the work posts (layouts, deletion of replaced cells) are
// handled within it, as the event loop would; painting is not included.
//   build/test/bench/timeline/bench_track_sheet_search
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "timeline/track_sheet_view.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

constexpr int kTracks = 1000;
constexpr double kFrameSeconds = 1.0 / 60.0;

EditTracks manyTracks() {
  EditTracks tracks;
  for (int i = 0; i < kTracks; ++i) {
    EditTrack t;
    t.id = "t" + std::to_string(i + 1);
    t.type = "spatial_object";
    t.number = i + 1;
    t.name = "Object " + std::to_string(i + 1);
    tracks.push_back(std::move(t));
  }
  return tracks;
}

std::vector<TALVENRigSpeaker> noRig() { return {}; }

void searchKeystroke(benchmark::State& state) {
  EditProjectContext context = makeDetachedEditContext();
  EditProject edit(context);
  edit.setTracks(manyTracks());
  TrackSheetView view(edit, *context.livePaths, noRig);
  view.resize(1180, 560);
  view.show();
  QCoreApplication::sendPostedEvents();
  auto* search = view.findChild<QLineEdit*>(QStringLiteral("search"));
  search->setFocus();
  int64_t kept = 0;
  for (auto _ : state) {
    QTest::keyClick(search, Qt::Key_7);
    kept = view.findChild<QTableView*>()->model()->rowCount();
    QCoreApplication::sendPostedEvents();
    QTest::keyClick(search, Qt::Key_Backspace);
    QCoreApplication::sendPostedEvents();
  }
  benchsupport::setFrameShare(state, kFrameSeconds, 2.0);
  state.counters["rows_kept"] = double(kept);
}

void openSheet(benchmark::State& state) {
  EditProjectContext context = makeDetachedEditContext();
  EditProject edit(context);
  edit.setTracks(manyTracks());
  for (auto _ : state) {
    {
      TrackSheetView view(edit, *context.livePaths, noRig);
      view.resize(1180, 560);
      view.show();
      QCoreApplication::sendPostedEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  benchsupport::setFrameShare(state, kFrameSeconds);
}

}  // namespace

BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(openSheet)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
