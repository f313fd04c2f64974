// Cost of one keystroke in the track sheet's search over 1,000 tracks, as a
// share of a 60 Hz frame. Each iteration types "7" into the empty search (the
// table keeps the 271 tracks whose name or number holds a 7) and takes it out
// again (all 1,000 rows come back); the figure is the mean of the two
// keystrokes, with the filters off, the same project and the same sheet in
// every iteration. The events a keystroke posts (layouts, deletion of the
// replaced cells) are handled within it; painting is not included.
//   build/test/bench/timeline/bench_track_sheet_search
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "timeline/track_sheet_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

constexpr int kTracks = 1000;
constexpr double kFrameSeconds = 1.0 / 60.0;

void searchKeystroke(benchmark::State& state) {
  EditProjectContext context = makeDetachedEditContext();
  EditProject edit(context);
  EditTracks tracks;
  for (int i = 0; i < kTracks; ++i) {
    EditTrack t;
    t.id = "t" + std::to_string(i + 1);
    t.type = "spatial_object";
    t.number = i + 1;
    t.name = "Object " + std::to_string(i + 1);
    tracks.push_back(std::move(t));
  }
  edit.setTracks(std::move(tracks));
  TrackSheetView view(edit, *context.livePaths, [] { return std::vector<TALVENRigSpeaker>{}; });
  view.resize(1180, 560);
  view.show();
  auto* search = view.findChild<QLineEdit*>(QStringLiteral("search"));
  search->setFocus();
  int64_t kept = 0;
  for (auto _ : state) {
    QTest::keyClick(search, Qt::Key_7);
    kept = view.findChild<QTableView*>()->model()->rowCount();
    // What the event loop would do after each keystroke: layouts, the replaced cells' deletion.
    QCoreApplication::sendPostedEvents();
    QTest::keyClick(search, Qt::Key_Backspace);
    QCoreApplication::sendPostedEvents();
  }
  const double keystrokes = 2.0 * double(state.iterations());
  state.counters["frame_share"] =
      benchmark::Counter(keystrokes * kFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rows_kept"] = double(kept);
}

}  // namespace

BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
