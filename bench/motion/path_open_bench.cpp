// Opening a path of 4,000 nodes in the path editor (the target is at most
// 100 ms, with fewer than 100 node cards made): the model takes the path, the
// window shows it and paints once. Each iteration opens the path afresh after
// a one-node path, on the same window of the same size; `node_cards` counts
// the cards that exist afterwards.
//   build/test/bench/motion/bench_path_open
#include "motion/move_target.h"
#include "motion/path_editor_view.h"
#include "motion/path_node_card.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <string>

namespace {

constexpr int kNodes = 4000;

void openLongPath(benchmark::State& state) {
  EditProject edit(makeDetachedEditContext());
  EditTrack voice;
  voice.id = "A";
  voice.name = "Voice";
  edit.setTracks({voice});
  edit.setSelectedID("A");
  TALVENLivePaths livePaths;
  TALVENMoveTarget target;
  PathEditorView view(std::make_unique<PathEditorModel>(edit, livePaths, target, [](const QString&) {}));
  view.resize(980, 680);
  view.show();
  const TALVENPath start = view.model().path();
  TALVENPath path = start;
  path.nodes.resize(kNodes, start.nodes.front());
  for (int i = 0; i < kNodes; ++i) {
    TALVENPathNode& node = path.nodes[size_t(i)];
    node.id = "n" + std::to_string(i);
    node.x = float(i % 20);
    node.hold = i % 3 == 0 ? 0.0 : 1.0;
  }
  QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    state.PauseTiming();
    view.model().replacePath(start, QStringLiteral("Short"), false);
    state.ResumeTiming();
    view.model().replacePath(path, QStringLiteral("Long"), false);
    view.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["node_cards"] = double(view.findChildren<PathNodeCard*>().size());
}

}  // namespace

BENCHMARK(openLongPath)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
