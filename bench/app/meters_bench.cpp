// Cost of drawing a mixing-desk meter bridge: 16 meter strips (20 × 240
// pixels, level, peak line, every fourth strip with its clip latch lit) and a
// dB scale on either side, with new levels each frame, as a share of the
// 33.3 ms frame of a 30 Hz level refresh. `whole` renders the bridge widget as
// Qt repaints it (layout walk, backing image, every child); `meters` only the
// meters' own drawing into one painter, the part this code owns.
//   QT_QPA_PLATFORM=offscreen build/test/bench/app/bench_meters
#include "app/meter_bar.h"
#include "app/meter_scale.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kStrips = 16;
constexpr double kFrameSeconds = 1.0 / 30;

struct Bridge {
  QWidget widget;
  std::vector<MeterBar*> meters;
  Bridge() {
    auto* row = new QHBoxLayout(&widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new MeterScale(ScaleSide::left, true, Qt::white));
    for (int i = 0; i < kStrips; ++i) {
      // The latch stays lit: its release timers would pile up with no event loop running.
      meters.push_back(new MeterBar(0, 0, true, 20, 0.9f, nullptr, [](int, std::function<void()>) {}));
      row->addWidget(meters.back());
    }
    row->addWidget(new MeterScale(ScaleSide::right, true, Qt::white));
    widget.resize(26 * 2 + kStrips * 24, 240);
    widget.show();
  }
  // Frame n's levels: a slow sweep per strip; every fourth strip over the clip threshold.
  void feed(int64_t frame) {
    for (int i = 0; i < kStrips; ++i) {
      const float level = i % 4 == 0 ? 0.95f + 0.01f * float(frame % 4)
                                     : 0.5f + 0.45f * std::sin(0.1f * float(frame) + float(i));
      meters[size_t(i)]->setLevel(level);
      meters[size_t(i)]->setPeak(0.98f);
    }
  }
};

void reportShare(benchmark::State& state) {
  benchsupport::setFrameShare(state, kFrameSeconds);
}

void whole(benchmark::State& state) {
  Bridge bridge;
  QImage target(bridge.widget.size(), QImage::Format_ARGB32_Premultiplied);
  int64_t frame = 0;
  for (auto _ : state) {
    bridge.feed(frame++);
    bridge.widget.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  reportShare(state);
}
BENCHMARK(whole)->Unit(benchmark::kMicrosecond);

void meters(benchmark::State& state) {
  Bridge bridge;
  QImage target(QSize(20, 240), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&target);
  int64_t frame = 0;
  for (auto _ : state) {
    bridge.feed(frame++);
    for (MeterBar* meter : bridge.meters) meter->paintMeter(painter);
    benchmark::DoNotOptimize(target.constBits());
  }
  reportShare(state);
}
BENCHMARK(meters)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runQtBenchmarks(argc, argv); }
