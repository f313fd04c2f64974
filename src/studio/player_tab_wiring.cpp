#include "app/studio_model.h"
#include "app/tab_handover.h"
#include "app/window_registry.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "engine/engine.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "player/player_av_engine.h"
#include "player/player_tab_model.h"
#include "player/player_video_window.h"
#include "studio/wiring.h"
#include "tlvd/delivery_stream.h"
#include "transport/video_sync.h"

#include <QPointer>
#include <QUrl>

PlayerTabServices playerTabServices(TALVENWindowRegistry& windows, StudioModel& model) {
  PlayerTabServices services;
  services.stopMixer = [] { TALVENMixerTransport::shared().stop(); };
  services.stopMediaPlayer = [] { PlayerAVEngine::shared().stop(); };
  services.av = &PlayerAVEngine::shared();
  services.setMediaVolume = [](float volume) { PlayerAVEngine::shared().setVolume(volume); };
  services.openVideoSync = [](const QString& path) {
    // The picture of a multichannel movie follows the object mixer that plays its sound.
    TALVENVideoSync& sync = TALVENVideoSync::shared();
    sync.timeSource = [] {
      return double(TALVENVoiceMixer::shared().masterPlayhead.load(std::memory_order_relaxed)) / PlayerTabModel::SR;
    };
    sync.playingSource = [] { return TALVENVoiceMixer::shared().isPlaying.load(std::memory_order_relaxed); };
    sync.open(QUrl::fromLocalFile(path));
  };
  services.closeVideoSync = [] { TALVENVideoSync::shared().close(); };
  QPointer<TALVENWindowRegistry> registry(&windows);
  services.openWindow = [registry](const QString& id) {
    if (registry) registry->open(id);
  };
  services.closeWindow = [registry](const QString& id) {
    if (!registry) return;
    if (QWidget* window = registry->window(id)) window->close();
  };
  QPointer<StudioModel> studio(&model);
  services.studioPrepared = [studio] { return studio && studio->isPrepared(); };
  services.loadStudioFolder = [studio](const QString& folder) {
    if (studio) studio->loadDirectory(QUrl::fromLocalFile(folder));
  };
  services.studioTracks = [studio] {
    if (!studio) return std::vector<StudioTrack>{};
    const QList<StudioTrack> rows = studio->tracks();
    return std::vector<StudioTrack>(rows.begin(), rows.end());
  };
  services.feedVoiceMixer = [] { _TALVENEngine::shared().feedVoiceMixer(); };
  services.playMixer = [] { TALVENMixerTransport::shared().play(); };
  services.resetMixerObjects = [] { TALVENVoiceMixer::shared().resetObjects(); };
  services.startPackageStream = [](const QString& path) { TALVENDeliveryStream::shared().start(path.toStdString(), 0); };
  services.packageStreamKeys = [] { return TALVENDeliveryStream::shared().ringKeys(); };
  services.showSpaceBalls = [](const std::vector<std::string>& keys) {
    ShellSpaceScene& space = spaceMonitorHub().space();
    std::vector<std::pair<std::string, int64_t>> balls;
    for (const std::string& key : keys) balls.emplace_back(key, 0);
    space.rebuildObjects(balls);
    for (const std::string& key : keys)
      if (const auto stored = trackPositions.find(key); stored != trackPositions.end())
        space.moveObject(key, stored->second.x, stored->second.y, stored->second.z);
    applySpaceBallSizeHook();
    space.refreshBallStyle();
  };
  return services;
}

void wirePlayerMedia(TALVENWindowRegistry& windows) {
  tabHandoverSteps.stopMediaPlayer.fill([] { PlayerAVEngine::shared().stop(); });
  windows.registerContent(QStringLiteral("playerVideo"), [](const TALVENWindowContext&) -> QWidget* {
    return new PlayerVideoWindow(TALVENVideoSync::shared(), PlayerAVEngine::shared());
  });
}
