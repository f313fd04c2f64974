// The live input's hooks: the tap's log names the output engine's channels;
// a change of the main tab stops the live lift; the main window's root view
// owns the model of the output devices.
#include "studio/wiring.h"

#include "app/tab_handover.h"
#include "live/audio_output_manager.h"
#include "live/live_lift.h"
#include "live/process_tap.h"
#include "mixer/output_engine.h"

#include <QObject>

void wireLiveInput(TALVENOutputEngine& output) {
  TALVENProcessTap::shared().outputChannelCount.fill(
      [&output] { return int64_t(output.output().outputChannels()); });
  tabHandoverSteps.stopLiveLift.fill([] { TALVENLiveLift::shared().stop(); });
}

void giveOutputDeviceModel(QObject& root) { new AudioOutputManager(TALVENOutputEngine::shared(), &root); }
