/*
 * Packs the running mixer, engine, transport and output into a set of callbacks and hands them to
 * the transport window, which reads and commands the program through them. The video sync window
 * needs no such set and gets the project and the shared sync object directly.
 */
#include "analysis/loudness.h"
#include "app/studio_model.h"
#include "app/theme_manager.h"
#include "app/window_registry.h"
#include "core/log_stats.h"
#include "core/prefs.h"
#include "engine/engine.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "transport/transport_window.h"
#include "transport/video_sync.h"
#include "transport/video_sync_view.h"

#include <algorithm>

namespace {

TransportServices transportServices(const StudioModel& model) {
  TransportServices services;
  // The model is held by reference and must outlive every copy of this callback.
  services.read = [&model] {
    TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
    TransportReading reading;
    // The studio's playing state, as the main window's play toggle reads it.
    reading.playing = model.isPlaying();
    // Relaxed loads keep each value whole but set no order between them, so a reading is a sample
    // of values taken one after another.
    reading.playheadFrame = mixer.masterPlayhead.load(std::memory_order_relaxed);
    reading.anchorWall_s = mixer.playheadAnchorWall.load(std::memory_order_relaxed);
    reading.objectsCreated = mixer.objectsCreated();
    reading.contentEndFrame = mixer.contentEndFrame();
    // The peak is the loudest channel: from a start of 0, meters at 0.2, 0.7 and 0.4 leave 0.7.
    for (const auto& meter : mixer.channelMeters())
      reading.peak = std::max(reading.peak, meter.load(std::memory_order_relaxed));
    return reading;
  };
  // The render thread stamps the playhead with the monotonic clock.
  services.clock = &talvenMediaClock;
  // The closures from here on capture nothing and fetch their shared object at each call.
  services.feed = [] { _TALVENEngine::shared().feedVoiceMixer(); };
  services.play = [] { TALVENMixerTransport::shared().play(); };
  services.pause = [] { TALVENMixerTransport::shared().pause(); };
  services.stop = [] { TALVENMixerTransport::shared().stop(); };
  services.seek = [](int64_t frame) { TALVENMixerTransport::shared().seek(frame); };
  services.outputDevices = [] { return TALVENOutputEngine::shared().outputDevices(); };
  services.logOutputDevices = [] { TALVENOutputEngine::shared().logOutputDevices(); };
  services.applySpeakerMatrix = [] { _TALVENEngine::shared().applySpeakerMatrix(); };
  services.resetLoudness = [] { TALVENLoudness::shared().reset(); };
  services.outputCondition = [] { return TALVENOutputEngine::shared().condition(); };
  return services;
}

}  // namespace

void registerTransportWindows(TALVENWindowRegistry& windows) {
  // The context's model is dereferenced when the content is built, so it must be set by then.
  windows.registerContent(QStringLiteral("talvenTransport"), [](const TALVENWindowContext& context) -> QWidget* {
    return new TransportWindow(ThemeManager::shared(), TALVENPrefs::shared(), transportServices(*context.model));
  });
  windows.registerContent(QStringLiteral("videoSync"), [](const TALVENWindowContext& context) -> QWidget* {
    return new VideoSyncView(*context.edit, TALVENVideoSync::shared());
  });
}
