// The studio at rest: the whole program as talven-studio starts it (every
// object wired, every window registered, the terms accepted, no update check),
// its main window on the create page at 1280 × 800 with the 3D view drawing
// through Mesa's software renderer. Needs an X server with OpenGL:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/test/bench/studio/bench_idle_cpu
// Idle: CPU time of the whole process (/proc/self/stat, user + system) over
// 10 s while nothing moves, as a share of one core (`core_share`; the target
// is below 0.05). Moving: the same 3D view while a box in its scene moves every
// 10 ms, as a playing object does, frames drawn per second (`fps`) against the
// view's own rate (`fps_target`): drawing on demand must not slow a moving
// scene. `cpu_ms_per_frame` is the process's CPU time (all threads, the
// software renderer's included) per frame drawn: what a frame costs, which a
// loaded machine does not change as it changes `fps`. Like with like: one process, one window, one view, one run. The
// studio goes before the application at the end.
#include "app/studio_app.h"
#include "core/prefs.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "scene3d/scene_view.h"
#include "studio/startup.h"
#include "studio/wiring.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// User plus system CPU seconds of this process so far.
double processCPUSeconds() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command name (which may hold spaces) start after ") ".
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Program {
  Program() {
    wireProgram();
    TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
    TALVENStartupServices services = programStartupServices();
    services.updateCheck.reset();
    studio = std::make_unique<TALVENStudioApp>(std::move(services));
    registerProgramWindows(*studio);
    main = studio->body();
    main->resize(1280, 800);
    if (!QTest::qWaitForWindowExposed(main)) std::abort();
    // The create page with its 3D panel, as a user opens it; the panel makes
    // its view when it first shows.
    if (auto* content = main->findChild<StudioContentView*>()) {
      selectTab(content->state(), TALVENMainTab::create);
      content->state().setShow3D(true);
    }
    QElapsedTimer wait;
    wait.start();
    while (!(view = main->findChild<scene3d::SceneView*>()) && wait.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  std::unique_ptr<TALVENStudioApp> studio;
  QWidget* main = nullptr;
  scene3d::SceneView* view = nullptr;
};

std::unique_ptr<Program> running;

Program& program() {
  if (!running) running = std::make_unique<Program>();
  return *running;
}

void Idle(benchmark::State& state) {
  Program& p = program();
  if (!p.view) {
    state.SkipWithError("the create page shows no 3D view");
    return;
  }
  QTest::qWait(2000);  // the start's own frames and timers settle
  for (auto _ : state) {
    const double before = processCPUSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(10000);
    const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
    state.SetIterationTime(elapsed);
    state.counters["core_share"] = (processCPUSeconds() - before) / elapsed;
  }
}
BENCHMARK(Idle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void Moving(benchmark::State& state) {
  Program& p = program();
  if (!p.view || !p.view->scene()) {
    state.SkipWithError("the create page shows no 3D scene");
    return;
  }
  // A box of the object's size that the camera sees: a node without a shape
  // changes no frame, and the view rightly draws none.
  const std::shared_ptr<scene3d::Node> moved = scene3d::Node::make("bench_moved");
  TALVENSceneMaterial material;
  material.diffuse = TALVENColor{0.9, 0.7, 0.3, 1};
  moved->setGeometry(
      std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENBoxShape{0.3, 0.3, 0.3, 0}, {material}}));
  p.view->scene()->root()->addChild(moved);
  int frames = 0, step = 0;
  QObject::connect(p.view, &QOpenGLWidget::frameSwapped, p.view, [&frames] { ++frames; });
  QTimer mover;
  QObject::connect(&mover, &QTimer::timeout, [&] { moved->setPosition({0.01 * (++step % 100), 0, 0}); });
  mover.start(10);
  for (auto _ : state) {
    frames = 0;
    const double before = processCPUSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(5000);
    const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
    state.SetIterationTime(elapsed);
    state.counters["fps"] = double(frames) / elapsed;
    state.counters["cpu_ms_per_frame"] = frames ? (processCPUSeconds() - before) * 1000 / frames : 0;
    state.counters["fps_target"] = scene3d::SceneView::preferredFramesPerSecond();
  }
  mover.stop();
  moved->removeFromParent();
}
BENCHMARK(Moving)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runQtBenchmarks(argc, argv, {}, [] { running.reset(); });
}
