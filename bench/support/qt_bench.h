#pragma once
// What the benchmarks of widgets and scenes share: a program with a Qt
// application around the benchmark run, and the share of a display frame one
// iteration takes.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>

namespace benchsupport {

// Runs the registered benchmarks inside a Qt application, on the offscreen
// platform unless QT_QPA_PLATFORM names another (the OpenGL benchmarks run
// under an X server). `setUp` runs once the application exists; `tearDown`
// after the last benchmark, while it still exists (widgets and windows must go
// before it).
inline int runQtBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {},
                           const std::function<void()>& tearDown = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (setUp) setUp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (tearDown) tearDown();
  return 0;
}

// "frame_share": the time of one iteration (or of `perIteration` of them) as
// a share of a frame of `frame_s` seconds.
inline void setFrameShare(benchmark::State& state, double frame_s, double perIteration = 1.0) {
  state.counters["frame_share"] = benchmark::Counter(perIteration * double(state.iterations()) * frame_s,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace benchsupport
