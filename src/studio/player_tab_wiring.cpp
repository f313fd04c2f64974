/*
 * Builds the player tab and the table of services through which its model reaches the mixer, media
 * player, streams, video, studio model and space monitor. servicesOver makes that table, both for
 * the tab's builder and for callers of playerTabServices. Program-wide objects are reached through
 * their shared instances, while the window registry and the studio model are held weakly. Showing
 * the tab also directs the files the program is asked to open to that tab's model.
 */
#include "app/studio_model.h"
#include "app/tab_handover.h"
#include "app/window_registry.h"
#include "mainwindow/tab_views.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/slots.h"
#include "engine/engine.h"
#include "mixer/stream_engine.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "player/player_av_engine.h"
#include "player/player_library.h"
#include "player/player_tab_model.h"
#include "player/player_tab_view.h"
#include "player/player_video_window.h"
#include "scene3d/transaction.h"
#include "studio/wiring.h"
#include "tlvd/delivery_stream.h"
#include "transport/video_sync.h"

#include <QPointer>
#include <QUrl>

#include <optional>

namespace {

// The space monitor's balls become these, each numbered 0 and moved to its
// place when it has one; size and style re-applied.
void showPlayerBalls(const std::vector<std::pair<std::string, std::optional<TALVENPosition>>>& balls) {
  // Order matters: the balls are rebuilt first, then moved, then sized and styled, so that the
  // last steps apply to the new balls. A ball without a position is not moved and stays where the
  // rebuild put it.
  ShellSpaceScene& space = spaceMonitorHub().space();
  std::vector<std::pair<std::string, int64_t>> numbered;
  for (const auto& [key, at] : balls) numbered.emplace_back(key, 0);
  space.rebuildObjects(numbered);
  for (const auto& [key, at] : balls)
    if (at) space.moveObject(key, at->x, at->y, at->z);
  applySpaceBallSizeHook();
  space.refreshBallStyle();
}

// The registry is held weakly: the tab's builder outlives the studio whose
// registry it was given, and a tab built after that opens no window.
PlayerTabServices servicesOver(QPointer<TALVENWindowRegistry> registry, StudioModel& model) {
  // The pointers set below (av, mixer, streams, library) refer to shared instances. The table does
  // not own them, and its user must not delete them.
  PlayerTabServices services;
  services.stopMixer = [] { TALVENMixerTransport::shared().stop(); };
  services.stopMediaPlayer = [] { PlayerAVEngine::shared().stop(); };
  services.av = &PlayerAVEngine::shared();
  services.setMediaVolume = [](float volume) { PlayerAVEngine::shared().setVolume(volume); };
  services.openVideoSync = [](const QString& path) {
    // The picture of a multichannel movie follows the object mixer that plays its sound.
    TALVENVideoSync& sync = TALVENVideoSync::shared();
    // Both sources are set before the file is opened, so the picture follows the mixer from its
    // first moment.
    sync.timeSource = [] {
      // Playhead frames become seconds, divided as double to keep the fraction: at a rate of
      // 48000, frame 72000 gives 1.5, not 1.
      return double(TALVENVoiceMixer::shared().masterPlayhead.load(std::memory_order_relaxed)) / PlayerTabModel::SR;
    };
    sync.playingSource = [] { return TALVENVoiceMixer::shared().isPlaying.load(std::memory_order_relaxed); };
    sync.open(QUrl::fromLocalFile(path));
  };
  services.closeVideoSync = [] { TALVENVideoSync::shared().close(); };
  services.openWindow = [registry](const QString& id) {
    if (registry) registry->open(id);
  };
  services.closeWindow = [registry](const QString& id) {
    // Closing is quiet when there is nothing to close: no registry, or no window under that id.
    if (!registry) return;
    if (QWidget* window = registry->window(id)) window->close();
  };
  QPointer<StudioModel> studio(&model);
  // Without a studio model the answer is false, so the tab sees an unprepared studio. The load
  // below is then dropped and the track list is empty.
  services.studioPrepared = [studio] { return studio && studio->isPrepared(); };
  services.loadStudioFolder = [studio](const QString& folder) {
    if (studio) studio->loadDirectory(QUrl::fromLocalFile(folder));
  };
  services.studioTracks = [studio] {
    if (!studio) return std::vector<StudioTrack>{};
    const QList<StudioTrack> rows = studio->tracks();
    // Copied from Qt's list into a vector, so the tab holds a snapshot that later changes of the
    // studio's tracks do not alter.
    return std::vector<StudioTrack>(rows.begin(), rows.end());
  };
  services.feedVoiceMixer = [] { _TALVENEngine::shared().feedVoiceMixer(); };
  services.playMixer = [] { TALVENMixerTransport::shared().play(); };
  services.pauseMixer = [] { TALVENMixerTransport::shared().pause(); };
  services.mixer = &TALVENVoiceMixer::shared();
  services.streams = &TALVENStreamEngine::shared();
  services.resetMixerObjects = [] { TALVENVoiceMixer::shared().resetObjects(); };
  services.startPackageStream = [](const QString& path) {
    TALVENDeliveryStream& stream = TALVENDeliveryStream::shared();
    stream.start(path.toStdString(), 0);
    // Read straight after start, this flag is the only sign the tab gets of whether the stream
    // began.
    return stream.running.load();
  };
  services.packageStreamKeys = [] { return TALVENDeliveryStream::shared().ringKeys(); };
  services.showSpaceBalls = [](const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string, std::optional<TALVENPosition>>> balls;
    for (const std::string& key : keys) {
      const auto stored = trackPositions.find(key);
      // A key with no stored position is still listed, with nullopt, so it gets a ball that is not
      // moved. With "a" stored and "b" not, both balls appear and only "a" is placed.
      balls.emplace_back(key, stored == trackPositions.end() ? std::nullopt : std::optional(stored->second));
    }
    showPlayerBalls(balls);
  };
  // Deck balls bring their own coordinates, so trackPositions is not asked and every ball is
  // moved.
  services.showDeckBalls = [](const std::vector<TALVENDeckBall>& deck) {
    std::vector<std::pair<std::string, std::optional<TALVENPosition>>> balls;
    for (const TALVENDeckBall& ball : deck) balls.emplace_back(ball.id, TALVENPosition{ball.x, ball.y, ball.z});
    showPlayerBalls(balls);
  };
  services.showMediaPeaks = [](float left, float right) {
    ShellSpaceMonitor& hub = spaceMonitorHub();
    // While the monitor is hidden the peaks are dropped, not kept for later.
    if (!hub.visible()) return;
    // At once: the levels must not glide behind the sound.
    const scene3d::Transaction now(0);
    hub.setObjectLevel("avL", left);
    hub.setObjectLevel("avR", right);
  };
  services.library = &PlayerLibrary::shared();
  return services;
}

}  // namespace

PlayerTabServices playerTabServices(TALVENWindowRegistry& windows, StudioModel& model) {
  return servicesOver(&windows, model);
}

// The tab hand-over's stop step and the video window use the same shared media player, so leaving
// the tab stops what that window shows.
void wirePlayerMedia(TALVENWindowRegistry& windows) {
  tabHandoverSteps.stopMediaPlayer.fill([] { PlayerAVEngine::shared().stop(); });
  windows.registerContent(QStringLiteral("playerVideo"), [](const TALVENWindowContext&) -> QWidget* {
    return new PlayerVideoWindow(TALVENVideoSync::shared(), PlayerAVEngine::shared());
  });
}

void wirePlayerTab(TALVENWindowRegistry& windows) {
  // The registry pointer is made when wiring, but the studio model comes with each call, so every
  // tab built gets its own services and its own model.
  studioTabViews.play = [registry = QPointer<TALVENWindowRegistry>(&windows)](StudioModel& model) -> QWidget* {
    auto* view = new PlayerTabView(std::make_unique<PlayerTabModel>(servicesOver(registry, model)));
    // Each time the tab shows, the files the program is asked to play go to it.
    QPointer<PlayerTabModel> tab(&view->model());
    // The view is the connection's context, so this ends with the view. The slot filled inside can
    // live longer, and its weak pointer then drops the paths.
    QObject::connect(view, &PlayerTabView::shown, view, [tab] {
      onPlayerOpenFiles.fill([tab](const QStringList& paths) {
        if (tab) tab->addOpenedFiles(paths);
      });
    });
    return view;
  };
}
