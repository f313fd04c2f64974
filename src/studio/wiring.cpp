#include "studio/wiring.h"

#include "analysis/file_loudness.h"
#include "app/shortcuts_view.h"
#include "app/studio_model.h"
#include "app/tab_handover.h"
#include "analysis/loudness.h"
#include "analysis/loudness_hooks.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "app/window_registry.h"
#include "app/window_scene.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "core/scan_track.h"
#include "core/slots.h"
#include "engine/engine.h"
#include "engine/player_interface.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/track_list_model.h"
#include "mixer/output_engine.h"
#include "mixer/stream_engine.h"
#include "mixer/time_driver.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "project/motion_driver.h"
#include "studio/dj_wiring.h"
#include "studio/scene_transactions.h"
#include "platform/thread_checks.h"
#include "motion/move_target.h"
#include "scene3d/main_scene.h"
#include "scene3d/space_monitor_hub.h"
#include "tlvd/delivery_stream.h"

void wireLoudness(TALVENVoiceMixer& mixer) {
  TALVENLoudness::shared();
  mixer.setLoudnessFeed(std::make_shared<LiveLoudnessFeed>());
  resetLiveLoudnessHook.fill([] { TALVENLoudness::shared().reset(); });
  // The time driver's loudness step: the shared meter's integrated value, published.
  updateLiveLUFSHook.fill(
      [] { liveIntegratedLUFS.store(TALVENLoudness::shared().integratedLUFS(), std::memory_order_relaxed); });
  scanProjectLoudness.fill(projectLoudnessScan);
}

void wireLanguageAndTheme() {
  languageLookup.fill([](const QString& key) { return TALVENLang::shared().lookup(key); });
  selectLanguageHook.fill([](const QString& code) {
    TALVENLang::shared().setLanguage(code);
    announceLanguageChange();
  });
  selectThemeHook.fill([](const QString& themeId) { ThemeManager::shared().selectTheme(themeId); });
}

void wireTabHandover(TALVENVoiceMixer& mixer, TALVENMixerTransport& transport, ShellSpaceMonitor& hub) {
  TALVENTabHandoverSteps& steps = tabHandoverSteps;
  steps.stopVoiceMixer.fill([&transport] { transport.stop(); });
  steps.stopDeliveryStream.fill([] { TALVENDeliveryStream::shared().stop(); });
  steps.stopDiskStreamer.fill([] { TALVENStreamEngine::shared().stop(); });
  steps.resetMixerObjects.fill([&mixer] { mixer.resetObjects(); });
  steps.clearSpaceMonitorBalls.fill([&hub] {
    hub.space().rebuildObjects({});
    hub.space().refreshBallStyle();
  });
  steps.resetLiveLoudness.fill([] { TALVENLoudness::shared().reset(); });
}

StudioModelServices studioModelServices(ShellSpaceMonitor& hub) {
  StudioModelServices services;
  services.open = talvenOpen;
  services.openDirectory = talvenOpenDirectory;
  services.prepare = talvenPrepare;
  services.debugDump = talvenDebugDump;
  services.stopAndClose = [] {
    _TALVENEngine& engine = _TALVENEngine::shared();
    engine.stop();
    engine.close();
  };
  services.spaceMonitor = &hub;
  services.scene = std::make_unique<scene3d::TALVENScene>();
  return services;
}

namespace {

// The driver and the transactions it groups a tick's changes in, kept together.
struct ProgramMotion {
  ProgramMotion(const EditProjectContext& context, ShellSpaceMonitor& hub) : driver(context, transactions, hub) {}
  SceneMotionTransactions transactions;
  TALVENMotionDriver driver;
};

// The driver of the program's studio model, while it lives.
std::weak_ptr<ProgramMotion>& programMotion() {
  static std::weak_ptr<ProgramMotion> motion;
  return motion;
}

}  // namespace

std::optional<TALVENPosition> programMotionStart(const EditTrack& track, double stageBPM) {
  const std::shared_ptr<ProgramMotion> motion = programMotion().lock();
  return motion ? motion->driver.motionStartPosition(track, stageBPM) : std::nullopt;
}

std::unique_ptr<StudioModel> makeStudioModel(const EditProjectContext& context, ShellSpaceMonitor& hub) {
  StudioModelServices services = studioModelServices(hub);
  // The motion preview keeps its generator state beside the tracks' in the project's store.
  auto talven = std::make_unique<scene3d::TALVENScene>();
  talven->patterns = context.patterns;
  services.scene = std::move(talven);
  auto motion = std::make_shared<ProgramMotion>(context, hub);
  programMotion() = motion;
  wireMotionReact(motion->driver.react);
  services.driveMotion = [motion](std::span<const EditTrack> tracks, MotionScene& scene, double time_s,
                                  double stageBPM, double sampleRate) {
    motion->driver.driveMotion(tracks, scene, time_s, stageBPM, sampleRate);
  };
  services.resetMotionState = [motion] { motion->driver.resetMotionState(); };
  auto model = std::make_unique<StudioModel>(std::move(services));
  wireStudioModel(*model, &hub);
  return model;
}

StudioContentServices studioContentServices(ShellSpaceMonitor& hub) {
  StudioContentServices services;
  services.seekEngine = [](double time_s) { _TALVENEngine::shared().seek(time_s); };
  services.seekMixer = [](int64_t frame) { TALVENVoiceMixer::shared().seek(frame); };
  services.feedVoiceMixer = [] { _TALVENEngine::shared().feedVoiceMixer(); };
  services.closeEngine = [] { _TALVENEngine::shared().close(); };
  services.mixerObjectCount = [] { return int64_t{TALVENVoiceMixer::shared().objectsCreated()}; };
  services.mixerPlayhead = [] { return TALVENVoiceMixer::shared().masterPlayhead.load(std::memory_order_relaxed); };
  services.mixerPlay = [] { TALVENMixerTransport::shared().play(); };
  services.mixerPause = [] { TALVENMixerTransport::shared().pause(); };
  services.mixerStop = [] { TALVENMixerTransport::shared().stop(); };
  services.mixerResetObjects = [] { TALVENVoiceMixer::shared().resetObjects(); };
  services.mixerSetTrackFlags = [](const std::string& trackId, bool muted, bool solo, bool enabled) {
    TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
    mixer.setMuted(trackId, muted);
    mixer.setSolo(trackId, solo);
    mixer.setEnabled(trackId, enabled);
  };
  services.stopDiskStreamer = [] { TALVENStreamEngine::shared().stop(); };
  services.bindProject = wireReactReceiver;
  services.registerSlots = registerSlots;
  services.outputCondition = [] { return TALVENOutputEngine::shared().condition(); };
  services.spaceMonitor = &hub;
  services.trackRows = [](EditProject& edit) {
    return std::make_unique<TrackFilterModel>(std::make_unique<TrackListModel>(edit));
  };
  return services;
}

void registerMainWindow(TALVENWindowRegistry& windows, std::function<void()> requestQuit) {
  windows.registerContent(mainWindowId, [&windows, requestQuit](const TALVENWindowContext& context) -> QWidget* {
    StudioContentServices services = studioContentServices(spaceMonitorHub());
    services.openWindow = [&windows](const QString& id) { windows.open(id); };
    services.requestQuit = requestQuit;
    services.lookThroughSceneCamera = [model = context.model] { lookThroughSceneCamera(model->talven()); };
    auto* view = new StudioContentView(*context.edit, *context.model, TALVENPrefs::shared(), SpeakerRig::shared(),
                                       std::move(services));
    giveOutputDeviceModel(*view);
    return view;
  });
}

void registerShortcutsWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("shortcuts"), [](const TALVENWindowContext&) { return new ShortcutsView; });
}

// Hooks no folder built so far answers; each stays empty (its calls do nothing)
// until the folder named fills it here:
//   player     onQueueChanged,
//              onQueueIndexChanged, onFadeProgress, onPlaybackFinished
//   stems      the rehearsal's stem preview player (TALVENReactAudition::player)
// Filled when start-up makes the objects they serve: the edit context's calls
// (wireEditContext), the engine's five reports (wireStudioModel) and the main
// view's commands and events (registerSlots, when the view shows).
void wireProgram() {
  TALVEN_ASSERT_MAIN_THREAD();
  // 1. The mixer first: every later object renders through it.
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  wireMixer(mixer);
  // 2. Its loudness feed before it renders a block.
  wireLoudness(mixer);
  // 3. Output engine and transport before the settings load, whose output
  //    device and buffer choices they apply.
  TALVENOutputEngine& output = TALVENOutputEngine::shared();
  wireOutputEngine(output);
  TALVENMixerTransport& transport = TALVENMixerTransport::shared();
  wireTransport(transport);
  // 4. The speaker rig is wired before it loads, so that applying the loaded
  //    rig already hears the output's channel count.
  SpeakerRig& rig = SpeakerRig::shared();
  wireSpeakerRig(rig);
  wireBinauralMonitor(rig);
  rig.load();
  // 5. The engine, on the mixer, output and rig above.
  _TALVENEngine& engine = _TALVENEngine::shared();
  wireEngineServices(engine, output, transport, rig);
  wireEngine(engine.weak_from_this(), mixer);
  // 6. The package stream over the mixer, fed by the playback clock.
  wireDeliveryStream(TALVENDeliveryStream::shared());
  // 7. Language and theme before the settings, which choose both.
  wireLanguageAndTheme();
  //    The setlist store, whose failure texts need the language.
  wireSetlists();
  //    The player's stereo lift, before any import can run.
  wireLiftScene();
  // 8. The tab hand-over's stops, on the shared players above.
  wireTabHandover(mixer, transport, spaceMonitorHub());
  //    The DJ decks: their balls in the space monitor, their hand-over steps, and the DJ tab.
  wireDJ(spaceMonitorHub());
  //    The reactive runtime's resets, on the transport and mixer above, and
  //    the rehearsal, which the hand-over stops.
  wireReactRuntime(mixer);
  wireReactAudition(SpaceMonitorHub::shared());
  wireStemPreview();
  // 9. The space monitor before the settings, whose ball style and size reach it.
  wireSpaceMonitor(SpaceMonitorHub::shared(), TALVENMoveTarget::shared());
  // 10. The main window's 3D view.
  wireSceneView();
  // 11. The interchange formats' writers, and the desktop's programs.
  wireFormats();
  wireDesktop();
  //     The live input, on the output engine above.
  wireLiveInput(output);
  // 12. The settings last: loading them calls the hooks filled above.
  TALVENPrefs::shared();
}
