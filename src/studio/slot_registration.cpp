// The main view's command and event slots: what menus, the engine, tools and
// the operating system's document hand-over reach when they call a slot.
#include "studio/wiring.h"

#include "app/app_commands.h"
#include "app/shell_scene.h"
#include "app/studio_model.h"
#include "app/terms_gate.h"
#include "core/notification_hub.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/slots.h"
#include "core/slots_handover.h"
#include "mainwindow/key_monitor.h"
#include "mainwindow/main_toolbar.h"
#include "mainwindow/play_glue.h"
#include "mainwindow/project_file_dialogs.h"
#include "mainwindow/studio_content_view.h"
#include "mixer/output_engine.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <span>
#include <utility>

namespace {

// A handler over the view that does nothing once the view is gone (the
// program's main view lives as long as the process; a test's does not).
template <typename F>
auto onView(StudioContentView& view, F handler) {
  return [target = QPointer<StudioContentView>(&view), handler](auto&&... args) {
    if (target) handler(*target, std::forward<decltype(args)>(args)...);
  };
}

std::optional<std::string> selection(const std::string& trackId) {
  if (trackId.empty()) return std::nullopt;
  return trackId;
}

}  // namespace

void registerSlots(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  // 1. Channel levels.
  onSpeakerLevels.fill(onView(view, [](StudioContentView& v, const std::vector<float>& levels) {
    lastSpeakerLevels = levels;
    v.services().spaceMonitor->space().updateSpeakerLevels(levels);
  }));
  // 2. The project's open panel and package open, the feed, project changes and replaces.
  onOpenProject.fill(onView(view, [](StudioContentView& v) { runOpenPanel(v); }));
  onOpenURL.fill(onView(view, [](StudioContentView& v, const QString& path) { openPackageURL(v, path); }));
  onBeforeVoiceFeed.fill(onView(view, [](StudioContentView& v) { v.glue().prefeedHook(); }));
  onProjectChanged.fill(onView(view, [](StudioContentView& v) { v.syncObjectsToScenes(); }));
  onBeforeProjectReplace.fill(onView(view, [](StudioContentView& v) {
    v.glue().prepareForProjectReplace();
    showImportedProject(v);
  }));
  onMayReplaceProject.fill([target = QPointer<StudioContentView>(&view)] { return !target || mayReplaceForImport(*target); });
  // 3. A package handed over before the view was up waits for its handler.
  if (pendingOpenURL && onOpenURL.isFilled()) onOpenURL(*std::exchange(pendingOpenURL, std::nullopt));
  // 4. Files for the player, also those that waited: the play tab comes to the
  //    front and takes them (it fills onPlayerOpenFiles when it shows).
  onOpenInPlayer.fill(onView(view, [](StudioContentView& v, const QStringList& paths) { v.glue().openInPlayer(paths); }));
  if (!pendingOpenFiles.isEmpty()) onOpenInPlayer(std::exchange(pendingOpenFiles, {}));
  // 5. The engine's loaded tracks, and the project the model moves.
  onTrackLoaded.fill(onView(view, [](StudioContentView& v) { v.glue().trackLoaded(); }));
  StudioModel& model = view.model();
  EditProject& edit = view.edit();
  model.editTracksProvider = [&edit] { return std::span<const EditTrack>(edit.tracks()); };
  model.editStageBPMProvider = [&edit] { return edit.stageBPM(); };
  // 6. The mode's mirrors.
  model.editMode = view.state().mode() == StudioContentState::Mode::edit;
  editModeActive = model.editMode;
  // 7. The output devices, once.
  if (outputDeviceList.empty()) {
    TALVENOutputEngine& output = TALVENOutputEngine::shared();
    outputDeviceList = output.outputDevices();
    output.logOutputDevices();
  }
  // 8. Menu commands and the remaining events.
  onImportAudio.fill(onView(view, [](StudioContentView& v) { runImportPanel(v); }));
  // Without the view nothing is left to lose: quitting may go on.
  onQuitGuard.fill([target = QPointer<StudioContentView>(&view)] { return !target || confirmQuit(*target); });
  onNewProject.fill(onView(view, [](StudioContentView& v) { confirmNewProject(v); }));
  onDuplicateProject.fill(onView(view, [](StudioContentView& v) { runDuplicatePanel(v); }));
  onBallSizeChanged.fill(onView(view, [](StudioContentView& v) { v.model().talven().applyBallSize(); }));
  onSelectionChanged.fill(onView(view, [](StudioContentView& v, const std::string& trackId) {
    v.model().talven().setSelectedLabel(selection(trackId));
    v.services().spaceMonitor->space().selectLabel(selection(trackId));
  }));
  onTransportReset.fill(onView(view, [](StudioContentView& v) { v.glue().resetTransportForEdit(); }));
  onTrackMotionReleased.fill(onView(view, [](StudioContentView& v, const std::string& trackId) {
    // A track whose automation is off stays where it was left.
    const EditTracks& tracks = v.edit().tracks();
    const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const EditTrack& t) { return t.id == trackId; });
    if (track != tracks.end() && track->automationMode == "off") trackMotionHeld[trackId] = true;
  }));
  // The File menu's Ctrl+S is the toolbar's save: disabled without tracks, it does nothing.
  onSavePackage.fill(onView(view, [](StudioContentView& v) { v.toolbar().action(QStringLiteral("save"))->trigger(); }));
  onSaveProject.fill(onView(view, [](StudioContentView& v) { v.edit().autosave(); }));
  onSplitClip.fill(onView(view, [](StudioContentView& v) {
    if (const std::optional<std::string> id = v.edit().selectedID()) v.edit().splitClip(*id);
  }));
  onDeleteClip.fill(onView(view, [](StudioContentView& v) {
    if (const std::optional<std::string> id = v.edit().selectedID()) v.edit().deleteTrack(*id);
  }));
  onClipSettings.fill([] { TALVENNotificationHub::shared().post(QString::fromLatin1(talvenOpenClipDialog)); });
  onToggle3D.fill(onView(view, [](StudioContentView& v) { v.state().setShow3D(!v.state().show3D()); }));
  onToggleTimeline.fill(
      onView(view, [](StudioContentView& v) { v.state().setShowTimeline(!v.state().showTimeline()); }));
  onToggleWorldGrid.fill(onView(view, [](StudioContentView& v) {
    // Five steps of a quarter each; step 0 hides the room.
    TALVENPrefs& prefs = v.prefs();
    prefs.setWorldStepMain((prefs.worldStepMain() + 1) % 5);
    v.model().talven().setWorldOpacity(prefs.worldStepMain() * 0.25);
  }));
  onTransportPlay.fill(onView(view, [](StudioContentView& v) { v.glue().togglePlay(); }));
  onTransportStop.fill(onView(view, [](StudioContentView& v) {
    if (v.services().mixerStop) v.services().mixerStop();
  }));
  onTransportToStart.fill(onView(view, [](StudioContentView& v) {
    if (v.services().seekMixer) v.services().seekMixer(0);
  }));
  onTransportToEnd.fill(onView(view, [](StudioContentView& v) {
    if (v.services().seekMixer) v.services().seekMixer(static_cast<int64_t>(v.edit().projectDuration() * 48000.0));
  }));
  onMarkerSet.fill(
      onView(view, [](StudioContentView& v) { v.edit().moveMarkerTime(transportTime.load(std::memory_order_relaxed)); }));
  // 9. The terms, once this registration is done. Quitting there takes the
  //    application's own termination request: a plain quit() would ask every
  //    window to close, and the gate refuses.
  QMetaObject::invokeMethod(
      qApp,
      [quit = view.services().requestQuit] { TALVENTermsGate::presentIfNeeded(TALVENPrefs::shared(), quit); },
      Qt::QueuedConnection);
  // 10. The keyboard monitor, once for the life of the view.
  if (!view.state().keyMonitorInstalled()) {
    view.state().setKeyMonitorInstalled(true);
    qApp->installEventFilter(&view.keyMonitor());
  }
}
