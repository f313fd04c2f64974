// Cost of one meter tick of the array recorder window at 64 channels: the
// tick's hold of the peaks, then the meter strip (64 bars with their peaks)
// and the array's sketch (the 64 capsules lit by their levels) drawn anew, as
// Qt repaints them (layout walk, backing image, every child), as a share of
// the tick's 50 ms period (target below 10 %).
//   QT_QPA_PLATFORM=offscreen build/test/bench/arrays/bench_array_meters
#include "arrays/array_meter_strip.h"
#include "arrays/array_recorder_model.h"
#include "arrays/array_stage_view.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QHBoxLayout>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kChannels = 64;

// The window's middle at its minimum size: the levels column and the sketch.
struct Middle {
  QWidget widget;
  ArrayMeterStrip* strip = new ArrayMeterStrip;
  ArrayStageView* stage = new ArrayStageView;
  std::vector<float> levels = std::vector<float>(kChannels), peaks = std::vector<float>(kChannels);
  Middle() {
    auto* row = new QHBoxLayout(&widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(strip, 1);
    row->addWidget(stage);
    stage->setFixedWidth(300);
    const auto& arrays = TALVENMicArray::builtIns();
    stage->setArray(*std::find_if(arrays.begin(), arrays.end(), [](const TALVENMicArray& a) { return a.channels == kChannels; }));
    widget.resize(680, 400);
    widget.show();
  }
  // Tick n: new levels below the bars' clip latch (its release timers would pile up with
  // no event loop running), the peaks held as the window holds them, both views fed.
  void tick(int64_t n) {
    for (int c = 0; c < kChannels; ++c) {
      levels[size_t(c)] = 0.45f + 0.4f * std::sin(0.3f * float(n) + float(c));
      peaks[size_t(c)] = std::max(peaks[size_t(c)], levels[size_t(c)]);
    }
    strip->setLevels(levels, peaks);
    stage->setLevels(levels);
  }
};

void tick(benchmark::State& state) {
  Middle middle;
  QImage target(middle.widget.size(), QImage::Format_ARGB32_Premultiplied);
  int64_t n = 0;
  for (auto _ : state) {
    middle.tick(n++);
    middle.widget.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  benchsupport::setFrameShare(state, ArrayRecorderModel::tickMs / 1000.0);
}
BENCHMARK(tick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
