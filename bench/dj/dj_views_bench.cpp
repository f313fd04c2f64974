// The DJ centre column's periodic work as shares of its 1/30 s period: one
// poll of the master section (16 levels copied, meters, peak and loudness
// readouts updated), and one paint of a waveform 1,000 points wide from
// 1,000 and from 1,000,000 peaks. The two paints should cost about the same
// (ratio ≤ 1.1): the bars follow the width, not the length of the list.
//   QT_QPA_PLATFORM=offscreen build/test/bench/dj/bench_dj_views
#include "dj/dj_engine.h"
#include "dj/dj_model.h"
#include "dj/dj_waveform.h"
#include "dj/master_section.h"
#include "dj/midi_service.h"
#include "engine/speaker_rig.h"
#include "mixer/voice_mixer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// seconds / (iterations / 3000) = 100 × (seconds per run) / (1/30 s).
benchmark::Counter shareOfPeriod(const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.iterations()) / 3000.0,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MasterPoll(benchmark::State& state) {
  TALVENVoiceMixer mixer;
  double now = 0;
  TALVENDJEngine engine({&mixer, nullptr, {}, [&now] { return now += 1; }});
  TALVENMIDI midi({});  // never started: no backend is opened
  DJModel model(engine, midi);
  SpeakerRig rig;
  rig.setSpeakers(TALVENRigSpeakerList(16));
  DJMasterSection section(model, {mixer.channelMeters(), rig});
  float level = 0;
  for (auto _ : state) {
    // Levels that change every tick, as the render thread's do.
    level = level >= 1.0f ? 0.01f : level + 0.01f;
    for (std::atomic<float>& meter : mixer.channelMeters()) meter.store(level, std::memory_order_relaxed);
    section.poll();
  }
  state.counters["share_of_period_%"] = shareOfPeriod(state);
}
BENCHMARK(MasterPoll)->Unit(benchmark::kMicrosecond);

void WaveformPaint(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<float> peaks(count);
  for (size_t i = 0; i < count; ++i) peaks[i] = 0.5f + 0.5f * std::sin(static_cast<float>(i) * 0.001f);
  DJWaveform view(QColor(22, 198, 217), true);
  view.setValues({std::move(peaks), 30, 240, {12, 60, 0, 0}});
  QImage image(1000, 90, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    view.draw(painter, QSizeF(1000, 90));
  }
  state.counters["share_of_period_%"] = shareOfPeriod(state);
}
BENCHMARK(WaveformPaint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
