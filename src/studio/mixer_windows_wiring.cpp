/*
 * Registers the main mixer, object mixer and heat map windows over the shared monitor hub, speaker
 * rig and voice mixer. Of the three, only the object mixer needs the edited project from the
 * window's context.
 */
#include "app/window_registry.h"
#include "engine/speaker_rig.h"
#include "mixer/voice_mixer.h"
#include "mixing/main_mixer_view.h"
#include "mixing/object_mixer_view.h"
#include "scene3d/heat_map_view.h"
#include "scene3d/space_monitor_hub.h"
#include "studio/wiring.h"

void wireMixerWindows(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("mainMixer"), [](const TALVENWindowContext&) -> QWidget* {
    return new MainMixerView(SpaceMonitorHub::shared(), SpeakerRig::shared(), TALVENVoiceMixer::shared().channelMeters());
  });
  windows.registerContent(QStringLiteral("objectMixer"), [](const TALVENWindowContext& context) -> QWidget* {
    TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
    // The view gets a function, not a number, so it reads the current level whenever it asks.
    return new ObjectMixerView(*context.edit, [&mixer](const std::string& key) { return mixer.level(key); });
  });
  windows.registerContent(QStringLiteral("heatmap"), [](const TALVENWindowContext&) -> QWidget* {
    return new HeatmapView(SpaceMonitorHub::shared());
  });
}
