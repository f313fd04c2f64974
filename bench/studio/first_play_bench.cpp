// Time to first play: from a project of 16 tracks that nothing has loaded yet
// to the mixer playing, through the main view's play toggle as the program
// wires it (the pre-feed writes the project as a preview package while the
// engine reads every track's audio from the project folder into memory, the
// files side by side; the engine opens the package from that folder in place
// instead of unpacking it and takes the audio read; the mixer gets its objects). The fixture: 16 mono 24-bit WAV files of
// 60 s at 48 kHz made by sox and imported.
//
// Like for like: `zip -0 -r` of the same project folder (the copy the preview
// package is at least), timed in the same run; the counter ratio_to_zip is
// first play ÷ that zip. With streaming on, the project folder is loaded in
// place and the disk streamer starts; that figure has no target.
//   build/test/bench/studio/bench_first_play [--benchmark_format=json]
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "core/slots.h"
#include "engine/engine.h"
#include "engine/speaker_rig.h"
#include "mainwindow/play_glue.h"
#include "mainwindow/studio_content_view.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTracks = 16;

struct Fixture {
  Fixture() {
    _TALVENEngine::shared().services.startMixerOutput = [] { return std::string(); };  // no device
    EditProjectContext context = makeDetachedEditContext();
    wirePreviewReadAhead(context.engine);  // as the program's edit context
    edit = std::make_unique<EditProject>(std::move(context));
    StudioModelServices modelServices = studioModelServices(spaceMonitorHub());
    modelServices.scene = std::make_unique<HeadlessScene>();
    model = std::make_unique<StudioModel>(std::move(modelServices));
    wireStudioModel(*model, &spaceMonitorHub());
    StudioContentServices services = studioContentServices(spaceMonitorHub());
    services.mixerPlay = [] { TALVENVoiceMixer::shared().isPlaying = true; };
    services.registerSlots = {};
    view = std::make_unique<StudioContentView>(*edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(),
                                               std::move(services));
    onBeforeVoiceFeed.fill([this] { view->glue().prefeedHook(); });
    for (int i = 0; i < kTracks; ++i) {
      const QString path = audio.filePath(QStringLiteral("track%1.wav").arg(i));
      const std::string command = "sox -n -r 48000 -c 1 -b 24 '" + path.toStdString() + "' synth 60 sine " +
                                  std::to_string(220 + 40 * i) + " gain -20";
      if (std::system(command.c_str()) != 0) std::abort();
      edit->importAudioFile(path);
    }
    if (edit->tracks().size() != kTracks) std::abort();
  }
  // Nothing loaded, nothing in the mixer: as before the first play.
  void unload() {
    view->glue().prepareForProjectReplace();
    TALVENStreamEngine::shared().stop();
  }

  QTemporaryDir audio;
  std::unique_ptr<EditProject> edit;
  std::unique_ptr<StudioModel> model;
  std::unique_ptr<StudioContentView> view;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void firstPlay(benchmark::State& state) {
  const bool streaming = state.range(0) != 0;
  Fixture& f = fixture();
  streamingOn = streaming;
  double played_s = 0, zipped_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.unload();
    state.ResumeTiming();
    const auto start = Clock::now();
    f.view->glue().togglePlay();
    played_s += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    if (!TALVENVoiceMixer::shared().isPlaying || TALVENVoiceMixer::shared().objectsCreated() < kTracks) std::abort();
    if (!streaming) {
      const QString target = QDir::temp().filePath(QStringLiteral("first_play_bench.zip"));
      QFile::remove(target);
      const std::string command = "cd '" + f.edit->projectDir().toStdString() + "' && zip -0 -r -q '" +
                                  target.toStdString() + "' .";
      const auto zipStart = Clock::now();
      if (std::system(command.c_str()) != 0) std::abort();
      zipped_s += std::chrono::duration<double>(Clock::now() - zipStart).count();
      QFile::remove(target);
    }
    state.ResumeTiming();
  }
  f.unload();
  streamingOn = false;
  const auto n = static_cast<double>(state.iterations());
  state.counters["first_play_ms"] = played_s / n * 1000.0;
  if (!streaming) {
    state.counters["zip_ms"] = zipped_s / n * 1000.0;
    state.counters["ratio_to_zip"] = played_s / zipped_s;
  }
}

}  // namespace

BENCHMARK(firstPlay)->Arg(0)->Arg(1)->ArgName("streaming")->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // the view is a widget
  wireProgram();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
