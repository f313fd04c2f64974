// Cost of one keystroke in the track list's search over 1,000 tracks: the
// query changes, the filter runs over every track, the rows' switches are
// placed for the rows on screen and the list is painted, reported as a share
// of a 60 Hz frame (16.7 ms). The iterations alternate between two queries
// ("1", about a quarter of the tracks, and the empty query, all of them) on
// the same list, the same size and the same project.
//   build/test/bench/mainwindow/bench_track_list
#include "engine/speaker_rig.h"
#include "mainwindow/track_list_model.h"
#include "mainwindow/track_list_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr int kTracks = 1000;
constexpr double kFrameSeconds = 1.0 / 60.0;

void searchKeystroke(benchmark::State& state) {
  EditProject edit(makeDetachedEditContext());
  EditTracks tracks;
  for (int i = 0; i < kTracks; ++i) {
    EditTrack t;
    t.type = i % 10 == 0 ? "bed" : "spatial_object";
    t.number = i + 1;
    t.name = "Object " + std::to_string(i + 1);
    tracks.push_back(std::move(t));
  }
  edit.setTracks(std::move(tracks));
  SpeakerRig rig;
  rig.setSpeakers({{.name = "L", .channel = 1}, {.name = "R", .channel = 2}});
  TrackListView list(std::make_unique<TrackFilterModel>(std::make_unique<TrackListModel>(edit)), edit, rig);
  list.resize(420, 240);
  list.show();
  QImage frame(list.size(), QImage::Format_ARGB32_Premultiplied);
  const QString queries[] = {QStringLiteral("1"), QString()};
  int64_t keystrokes = 0;
  for (auto _ : state) {
    list.setQuery(queries[keystrokes++ % 2]);
    list.placeSwitches();
    list.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  benchsupport::setFrameShare(state, kFrameSeconds);
}

}  // namespace

BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
