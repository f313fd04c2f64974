#include "app/studio_model.h"
#include "core/slots.h"
#include "mixer/transport.h"
#include "studio/wiring.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <functional>
#include <utility>

namespace {

// Runs fn after the current work item of the main thread's queue.
void postToMain(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

void wireStudioModel(StudioModel& model, ShellSpaceMonitor* hub) {
  // The slots outlive the model; their closures find it gone and still move the
  // space monitor's balls.
  QPointer<StudioModel> weak(&model);
  // The studio plays through the mixer's transport, never through the
  // engine's own graph: the transport alone says whether it plays.
  transportPlayingHook.fill([weak](bool playing) {
    if (weak) weak->setIsPlaying(playing);
  });
  onStateChange.fill([](TALVENState state) {
    postToMain([state] {
      // Running reactions end whenever playback is not running.
      if (state != TALVENState::playing) resetReactRuntimeHook();
    });
  });
  onTimeUpdate.fill([weak](double time_s, double progress) {
    // The mixer's time driver and the engine's timer run on the main loop, so a
    // tick's publish and motion step happen inside that timer callback.
    if (onMainThread()) {
      if (weak) weak->publishPosition(time_s, progress);
      return;
    }
    postToMain([weak, time_s, progress] {
      if (weak) weak->publishPosition(time_s, progress);
    });
  });
  onObjectUpdate.fill([weak, hub](const std::string& id, float x, float y, float z, float level) {
    postToMain([weak, hub, id, x, y, z, level] {
      if (weak) weak->handleObjectUpdate(id, x, y, z, level);
      if (hub) hub->space().moveObject(id, x, y, z);
    });
  });
  onSpreadChanged.fill([weak, hub](const std::string& id, float spread) {
    postToMain([weak, hub, id, spread] {
      if (weak) weak->talven().setSpread(id, spread);
      if (hub) hub->space().updateSpreadHalo(id, spread);
    });
  });
  onError.fill([weak](const TALVENError& error) {
    const QString text = talvenErrorPlainText(error);
    postToMain([weak, text] {
      if (weak) weak->setLastError(text);
    });
  });
}
