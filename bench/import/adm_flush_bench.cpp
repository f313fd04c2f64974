// The ADM import window merging a batch of analysis results into its rows: 1,024
// results for 1,024 rows handed to the window's buffer, then one merge as its
// timer runs it (the rows take the features, the rows on screen are bound
// anew), and the same merge followed by the repaint of the whole window into
// an image, each as a share of a 60 Hz frame (target below 10 %). Filling the
// buffer (the analyzer's side) is not timed. The rows come from a stand-in
// pipeline over one short file, so only the window's own work is measured.
//   build/test/bench/import/bench_adm_flush
#include "core/dialogs.h"
#include "import/adm_import_view.h"
#include "import/stem_services.h"
#include "platform/audio_file.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/manual_clock.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

constexpr int kRows = 1024;
constexpr double kFrameSeconds = 1.0 / 60;

// Answers the file and folder questions of one pick.
class PickAnswers final : public TALVENDialogs {
 public:
  explicit PickAnswers(QString folder) : folder_(std::move(folder)) {}
  int runAlert(const TALVENAlert&) override { return 0; }
  std::optional<QString> chooseFolder(const TALVENFolderPanel&) override { return folder_ + "/project"; }
  std::optional<QString> chooseFileToOpen(const TALVENFilePanel&) override { return folder_ + "/scene.wav"; }
  QStringList chooseFilesToOpen(const TALVENFilePanel&) override { return {}; }
  QStringList chooseItemsToOpen(const TALVENFilePanel&) override { return {}; }
  std::optional<QString> chooseFileToSave(const TALVENFilePanel&) override { return std::nullopt; }
  std::optional<QString> runTextPrompt(const TALVENTextPrompt&) override { return std::nullopt; }

 private:
  QString folder_;
};

// Keeps the result callback of its run; never runs on its own.
class HeldAnalyzer final : public TALVENImportAnalyzer {
 public:
  Result onResult;
  void analyze(std::vector<std::pair<int, std::string>> files, Result result) override {
    if (!files.empty()) onResult = std::move(result);
  }
  bool running() const override { return false; }
  double progress() const override { return 0; }
};

struct Window {
  QTemporaryDir folder;
  std::shared_ptr<ManualEditClock> clock = std::make_shared<ManualEditClock>();
  std::unique_ptr<EditProject> edit;
  HeldAnalyzer* analyzer = nullptr;
  std::unique_ptr<ADMImportView> view;

  Window() {
    const std::string track = folder.path().toStdString() + "/tracks/take.wav";
    QDir().mkpath(folder.path() + "/tracks");
    AudioFileWriteSettings settings;
    settings.channelCount = 1;
    settings.bitsPerChannel = 32;
    settings.isFloat = true;
    auto writer = AudioFileWriter::create(track, settings);
    const std::vector<float> samples(4800, 0.25f);
    const float* planes[] = {samples.data()};
    writer->write(planes, static_cast<int64_t>(samples.size()));
    writer->close();

    setTalvenDialogs(std::make_unique<PickAnswers>(folder.path()));
    EditProjectContext context = makeDetachedEditContext();
    context.clock = clock;
    edit = std::make_unique<EditProject>(std::move(context));
    ADMImportModel::Services services;
    services.prepareRows = [track](const std::string&, const std::string&, const ADMImportModel::Progress&,
                                   const ADMImportModel::Completion& done) {
      std::vector<TLVADMClass> rows(kRows);
      for (int i = 0; i < kRows; ++i) {
        TLVADMClass& row = rows[size_t(i)];
        row.name = "Object " + std::to_string(i);
        row.url = track;
        row.kind = i < 12 ? "bed" : "object";
        row.category = i < 12 ? "Bed" : (i % 3 == 0 ? "Drums" : "Object");
        if (i % 4 == 1) row.trajectory = {{0, -1, 0, 1, 0}, {1, 1, 0, 1, 0}};
      }
      done(std::move(rows));
    };
    services.importRows = [](std::vector<TLVADMClass>, std::function<void(bool)> completion) { completion(false); };
    services.clock = clock;
    services.stems.makeAnalyzer = [this] {
      auto made = std::make_unique<HeldAnalyzer>();
      analyzer = made.get();
      return made;
    };
    view = std::make_unique<ADMImportView>(std::make_unique<ADMImportModel>(*edit, std::move(services)));
    view->resize(900, 560);
    view->show();
    view->model().pickFile();
    // The load and the peaks of every row are done before anything is timed.
    while (view->model().loading() || view->model().rows().back().peaks.empty()) QCoreApplication::processEvents();
  }

  void fillBuffer(int round) {
    for (int i = 0; i < kRows; ++i) {
      TLVStemFeatures features;
      features.activity = float((i + round) % 100) / 100;
      features.rmsDB = -20 - float(i % 30);
      analyzer->onResult(i, features);
    }
  }
};

Window* current = nullptr;  // made by main inside the application

Window& window() { return *current; }

void flush(benchmark::State& state) {
  Window& w = window();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.fillBuffer(round++);
    state.ResumeTiming();
    w.view->model().flushFeatures();
  }
  benchsupport::setFrameShare(state, kFrameSeconds);
}
BENCHMARK(flush)->Unit(benchmark::kMicrosecond);

void flushAndPaint(benchmark::State& state) {
  Window& w = window();
  QImage target(w.view->size(), QImage::Format_ARGB32_Premultiplied);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.fillBuffer(round++);
    state.ResumeTiming();
    w.view->model().flushFeatures();
    w.view->render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  benchsupport::setFrameShare(state, kFrameSeconds);
}
BENCHMARK(flushAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  auto shared = std::make_unique<Window>();
  current = shared.get();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setTalvenDialogs(nullptr);
  return 0;
}
