/*
 * Installs the builder of the rig sheet in studioTabViews. Each call fills a fresh set of
 * services, through which the sheet reaches audio backends, other windows, the desktop, the mixer
 * and a 3D preview, and moves it into the new sheet.
 */
#include "app/window_registry.h"
#include "engine/speaker_rig.h"
#include "mainwindow/tab_views.h"
#include "mixer/voice_mixer.h"
#include "mixing/rig_sheet.h"
#include "platform/audio_output_rtaudio.h"
#include "scene3d/rig_space_view.h"
#include "studio/wiring.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

void wireRigSheet(TALVENWindowRegistry& windows) {
  // The sheet's builder outlives the studio whose registry it is given: it holds it weakly.
  studioTabViews.rigSheet = [registry = QPointer<TALVENWindowRegistry>(&windows)](
                                SpeakerRig& rig, std::vector<float> playbackLevels) -> QWidget* {
    RigSheetServices services;
    services.testOutput.backends = [] { return systemAudioBackends("TALVEN Rig Test"); };
    services.openWindow = [registry](const QString& id) {
      // The QPointer reads null once the registry is destroyed, so a late request does nothing.
      if (registry) registry->open(id);
    };
    services.revealFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    services.refreshAllGains = [] { TALVENVoiceMixer::shared().refreshAllGains(); };
    services.makePreview = [](scene3d::RigSpaceScene& space, QWidget* parent) -> QWidget* {
      return new scene3d::RigSpaceView(space, nullptr, nullptr, parent);
    };
    return new RigSheet(rig, std::move(playbackLevels), std::move(services));
  };
}
