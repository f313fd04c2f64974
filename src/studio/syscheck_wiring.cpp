// The system check window "systemCheck" over one check job for the whole
// program, measuring the running system: its memory, the package streamer's
// ring length, the read and render settings, the disk, the package reader and
// the shared voice mixer with its output.
#include "studio/wiring.h"

#include "app/window_registry.h"
#include "core/settings_mirrors.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "platform/system_info.h"
#include "syscheck/mixer_probe_target.h"
#include "syscheck/system_check_job.h"
#include "syscheck/system_check_model.h"
#include "syscheck/system_check_view.h"
#include "tlvd/delivery_stream.h"

#include <QCoreApplication>

namespace {

// Read on the main thread when a check starts.
TALVENSystemCheckSteps runningSystemSteps() {
  TALVENSystemCheckSteps steps;
  steps.facts = hardwareFacts;
  steps.memoryBytes = physicalMemoryBytes();
  steps.ringSec = TALVENDeliveryStream::shared().ringSec;
  steps.readAccel = readAccelOn.load();
  steps.readLanes = readLaneCount.load();
  steps.corePct = corePercent.load();
  steps.disk = [](const std::function<void(double)>& progress) {
    return diskReadTest(progress, checkDiskGigabytes, {});
  };
  steps.feed = [](int64_t cap, const std::function<void(int64_t, double)>& progress) {
    return feedLadder(cap, progress, checkFeedSeconds, {});
  };
  steps.probe = [](int64_t cap, const std::function<void(int64_t, double)>& progress) {
    MixerProbeTarget target(TALVENMixerTransport::shared(), TALVENVoiceMixer::shared(), TALVENOutputEngine::shared());
    return renderProbe(target, cap, progress, checkProbeSeconds);
  };
  return steps;
}

}  // namespace

SystemCheckJob::Hooks systemCheckHooks() {
  return {runningSystemSteps, [] { return int(TALVENOutputEngine::shared().output().outputChannels()); }};
}

SystemCheckJob& systemCheckJob() {
  // Owned by the application, so a check outlives its window.
  static SystemCheckJob* job = new SystemCheckJob(systemCheckHooks(), QCoreApplication::instance());
  return *job;
}

void registerSystemCheckWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("systemCheck"), [](const TALVENWindowContext&) -> QWidget* {
    return new SystemCheckView(std::make_unique<SystemCheckModel>(systemCheckJob()));
  });
}
