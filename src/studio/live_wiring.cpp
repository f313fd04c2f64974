// The live input's objects, built once and handed to the live capture window
// and the recorder pane. Its hooks: the links a crashed run left taken come back at
// start and the running tap's at quit; the tap's log names the output
// engine's channels; a change of the main tab stops the live lift; the main
// window's root view owns the model of the output devices; the live capture
// window over the shared tap, lift and live input opens the main mixer
// through the registry.
#include "studio/wiring.h"

#include "app/tab_handover.h"
#include "app/window_registry.h"
#include "core/prefs.h"
#include "live/audio_output_manager.h"
#include "live/capture_devices.h"
#include "live/live_in.h"
#include "live/live_lift.h"
#include "live/live_services.h"
#include "live/live_tap_model.h"
#include "live/live_tap_window.h"
#include "live/process_tap.h"
#include "live/rip_consent.h"
#include "live/ripper_engine.h"
#include "live/tap_mute.h"
#include "mixer/output_engine.h"

#include <QCoreApplication>
#include <QObject>
#include <memory>

LiveServices& liveServices() {
  static LiveServices services{TALVENCaptureDevices::shared(), TALVENLiveIn::shared(), TALVENLiveLift::shared(),
                               TALVENProcessTap::shared(),     RipperEngine::shared(), TALVENRipConsent::shared()};
  return services;
}

void wireLiveInput(TALVENOutputEngine& output) {
  // The tap service starts: a program the last run left muted (it crashed or
  // was killed while tapping) plays again, and a quit gives back the links of
  // the tap it finds running before anything else ends.
  TALVENTapMute::restoreRecorded();
  if (QCoreApplication* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, [&tap = liveServices().tap] { tap.stop(); });
  liveServices().tap.outputChannelCount.fill([&output] { return int64_t(output.output().outputChannels()); });
  tabHandoverSteps.stopLiveLift.fill([&lift = liveServices().lift] { lift.stop(); });
}

void giveOutputDeviceModel(QObject& root) { new AudioOutputManager(TALVENOutputEngine::shared(), &root); }

void wireLiveTapWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("liveTap"), [&windows](const TALVENWindowContext&) -> QWidget* {
    return new LiveTapWindow(std::make_unique<LiveTapModel>(liveServices(), TALVENPrefs::shared(),
                                                            [&windows](const QString& id) { windows.open(id); }));
  });
}
