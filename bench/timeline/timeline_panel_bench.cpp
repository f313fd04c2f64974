// The timeline panel over 1,000 tracks (each a clip of 600 s with a fade-in,
// the panel 1,400 by 700 points, 20 points a second), as a share of a 60 Hz
// frame; the target is half a frame per step.
//   scrollPage: each iteration scrolls the lanes down by one page and back up
//     (the figure is per scroll), the header column following.
//   clipDragStep: one pointer move of a clip drag (the drawn start and the
//     time label follow; the project is not written).
//   dividerDrag: a drag of the header divider over 50 moves, press to
//     release; "settings_writes" counts how often the user-defaults file was
//     replaced per drag (the target: once, when the drag ends).
// Each step handles the events it posts (layouts, repaints of the offscreen
// window) within it, as the event loop would. Same project and panel in every
// iteration of a figure.
//   build/test/bench/timeline/bench_timeline_panel
#include "app/divider.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "timeline/lanes/track_stack.h"
#include "timeline/panel/timeline_panel.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kTracks = 1000;
constexpr double kFrameSeconds = 1.0 / 60.0;

EditTracks clipTracks() {
  EditTracks tracks;
  std::vector<float> peaks(30000);
  for (size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
  for (int i = 0; i < kTracks; ++i) {
    EditTrack t;
    t.id = "t" + std::to_string(i + 1);
    t.name = "Clip " + std::to_string(i + 1);
    t.type = "spatial_object";
    t.number = i + 1;
    t.duration = 600;
    t.peaks = peaks;
    t.fadeIn = 2;
    tracks.push_back(std::move(t));
  }
  return tracks;
}

struct Rig {
  EditProject edit{makeDetachedEditContext()};
  std::unique_ptr<TimelinePanel> panel;
  Rig() {
    edit.setTracks(clipTracks());
    panel = std::make_unique<TimelinePanel>(std::make_unique<TimelinePanelModel>(edit, 0.0, nullptr, true),
                                            TimelinePanelServices{});
    panel->resize(1400, 700);
    panel->show();
    QCoreApplication::processEvents();
  }
};

Rig& rig() {
  static Rig* made = new Rig;
  return *made;
}

void scrollPage(benchmark::State& state) {
  QScrollBar* bar = rig().panel->lanesArea()->verticalScrollBar();
  for (auto _ : state) {
    bar->setValue(bar->value() + bar->pageStep());
    QCoreApplication::processEvents();
    bar->setValue(bar->value() - bar->pageStep());
    QCoreApplication::processEvents();
  }
  state.counters["page_points"] = bar->pageStep();
  benchsupport::setFrameShare(state, kFrameSeconds, 2.0);
}

void clipDragStep(benchmark::State& state) {
  QWidget* row = rig().panel->lanes()->mainRow("t1");
  const QPoint from(40, 10);
  QTest::mousePress(row, Qt::LeftButton, {}, from);
  int step = 0;
  for (auto _ : state) {
    QTest::mouseMove(row, from + QPoint(10 + (step++ % 200), 0));
    QCoreApplication::processEvents();
  }
  QTest::mouseRelease(row, Qt::LeftButton, {}, from + QPoint(10, 0));
  QCoreApplication::processEvents();
  benchsupport::setFrameShare(state, kFrameSeconds);
}

// Writes of the user-defaults file seen by inotify since the last call. The
// file is written whole beside its place and then put there: renamed over
// the old file, or linked in where there was none.
class DefaultsWrites {
 public:
  DefaultsWrites() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/TALVEN/user_defaults.json");
    QDir().mkpath(QFileInfo(path).path());
    name_ = QFileInfo(path).fileName().toStdString();
    fd_ = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(fd_, QFileInfo(path).path().toLocal8Bit().constData(), IN_MOVED_TO | IN_CREATE);
  }
  ~DefaultsWrites() { close(fd_); }
  int64_t take() {
    int64_t count = 0;
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && name_ == event->name) ++count;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  int fd_ = -1;
  std::string name_;
};

void dividerDrag(benchmark::State& state) {
  TALVENDivider* grip = rig().panel->headerDivider();
  DefaultsWrites writes;
  int64_t drags = 0, written = 0;
  for (auto _ : state) {
    const QPoint from = grip->rect().center();
    QTest::mousePress(grip, Qt::LeftButton, {}, from);
    // Out by 50 points and back in alternate drags, so every drag changes the width.
    const int direction = drags % 2 == 0 ? 1 : -1;
    for (int step = 1; step <= 50; ++step) {
      QTest::mouseMove(grip, from + QPoint(direction * step, 0));
      QCoreApplication::processEvents();
    }
    QTest::mouseRelease(grip, Qt::LeftButton, {}, from + QPoint(direction * 50, 0));
    QCoreApplication::processEvents();
    ++drags;
    state.PauseTiming();
    written += writes.take();
    state.ResumeTiming();
  }
  state.counters["settings_writes"] = static_cast<double>(written) / static_cast<double>(drags);
  benchsupport::setFrameShare(state, kFrameSeconds, 50.0);
}

}  // namespace

BENCHMARK(scrollPage)->Unit(benchmark::kMillisecond);
BENCHMARK(clipDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(dividerDrag)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The user-defaults file goes to the test locations, never the user's own.
  QStandardPaths::setTestModeEnabled(true);
  return benchsupport::runQtBenchmarks(argc, argv);
}
