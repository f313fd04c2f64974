#include "app/window_registry.h"
#include "engine/speaker_rig.h"
#include "mainwindow/tab_views.h"
#include "mixer/voice_mixer.h"
#include "mixing/rig_sheet.h"
#include "platform/audio_output_rtaudio.h"
#include "scene3d/rig_space_view.h"
#include "studio/wiring.h"

#include <QDesktopServices>
#include <QUrl>

void wireRigSheet(TALVENWindowRegistry& windows) {
  studioTabViews.rigSheet = [&windows](SpeakerRig& rig, std::vector<float> playbackLevels) -> QWidget* {
    RigSheetServices services;
    services.testOutput.backends = [] { return systemAudioBackends("TALVEN Rig Test"); };
    services.openWindow = [&windows](const QString& id) { windows.open(id); };
    services.revealFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    services.refreshAllGains = [] { TALVENVoiceMixer::shared().refreshAllGains(); };
    services.makePreview = [](scene3d::RigSpaceScene& space, QWidget* parent) -> QWidget* {
      return new scene3d::RigSpaceView(space, nullptr, nullptr, parent);
    };
    return new RigSheet(rig, std::move(playbackLevels), std::move(services));
  };
}
