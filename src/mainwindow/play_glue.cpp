#include "mainwindow/play_glue.h"

#include "app/shell_scene.h"
#include "app/studio_model.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "core/slots.h"
#include "mainwindow/tab_bar.h"
#include "mixer/mixer_constants.h"
#include "mixer/transport.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace {

constexpr double sampleRate = static_cast<double>(mixerSampleRate);

template <typename F>
void callIf(const F& f) {
  if (f) f();
}

}  // namespace

StudioPlayGlue::StudioPlayGlue(EditProject& edit, StudioModel& model, StudioContentState& state,
                               const StudioContentServices& services, QObject* parent)
    : QObject(parent), edit_(edit), model_(model), state_(state), services_(services) {}

void StudioPlayGlue::prefeedHook() {
  TALVEN_ASSERT_MAIN_THREAD();
  // The play tab loads its own packages into the engine and feeds them.
  if (state_.tab() == TALVENMainTab::play) return;
  const EditTracks& tracks = edit_.tracks();
  const auto count = static_cast<int64_t>(tracks.size());
  // The engine holds this project only when the package it holds is the one
  // loaded here: the player loads packages of its own into the same engine.
  if (model_.isPrepared() && model_.lastURL == fedURL_ && lastFedTrackCount == count) return;
  if (model_.isPrepared()) model_.reset();
  if (streamingOn.load(std::memory_order_relaxed)) {
    const std::optional<QString> folder = edit_.preparedProjectFolder();
    if (!folder) return;
    model_.loadDirectory(QUrl::fromLocalFile(*folder));
  } else {
    // The project removes its previous preview package when it writes this one.
    const std::optional<QString> package = edit_.exportPreviewPackage();
    if (!package) return;
    model_.loadPackage(QUrl::fromLocalFile(*package));
  }
  if (model_.isPrepared()) fedURL_ = model_.lastURL;

  for (const EditTrack& track : tracks) {
    if (track.muted) {
      mutedTracks[track.id] = true;
      // The engine applies a mute when the volume is set again.
      if (const auto volume = trackVolumes.find(track.id); volume != trackVolumes.end())
        engineSetVolumeHook(track.id, volume->second);
    }
    if (track.solo) engineSetSoloHook(track.id, true);
    if (track.ballMuted) ballMutedTracks.insert(track.id);
    if (track.ballSolo) ballSoloTracks.insert(track.id);
    if (track.automationMode == "off")
      trackMotionHeld[track.id] = true;
    else
      trackMotionHeld.erase(track.id);
    trackDopplerModes[track.id] = track.dopplerMode;
    trackDopplerIntensities[track.id] = track.dopplerIntensity;
  }

  const double duration = transportDuration.load(std::memory_order_relaxed);
  if (resumeTime >= 0) {
    const double t = std::min(duration, resumeTime);
    if (services_.seekEngine) services_.seekEngine(t);
    if (services_.seekMixer) services_.seekMixer(static_cast<int64_t>(t * sampleRate));
    resumeTime = -1.0;
  } else if (edit_.markerTime() > 0) {
    if (services_.seekEngine) services_.seekEngine(std::min(duration, edit_.markerTime()));
  }
  lastFedTrackCount = count;
}

void StudioPlayGlue::prepareForProjectReplace() {
  TALVEN_ASSERT_MAIN_THREAD();
  callIf(services_.mixerStop);
  callIf(services_.mixerResetObjects);
  if (streamingOn.load(std::memory_order_relaxed)) callIf(services_.stopDiskStreamer);
  callIf(services_.closeEngine);
  model_.setIsPrepared(false);
  model_.talven().stopPreview();
  model_.resetMotionState();
  if (services_.spaceMonitor) services_.spaceMonitor->space().rebuildObjects({});
  // The project tells the selection slot of every assignment, the empty one too.
  edit_.setSelectedID(std::nullopt);
  timelineLoopOn = false;
  timelineLoopStart = 0;
  timelineLoopEnd = 0;
  motionEnabled = true;
  if (services_.bindProject) services_.bindProject(edit_);
}

void StudioPlayGlue::resetTransportForEdit() {
  TALVEN_ASSERT_MAIN_THREAD();
  // Read before the stop, which moves the playhead to the restart point.
  const int64_t playhead = services_.mixerPlayhead ? services_.mixerPlayhead() : 0;
  callIf(services_.mixerStop);
  callIf(services_.mixerResetObjects);
  callIf(services_.closeEngine);
  model_.setIsPrepared(false);
  resumeTime = static_cast<double>(playhead) / sampleRate;
  if (services_.seekMixer) services_.seekMixer(static_cast<int64_t>(resumeTime * sampleRate));
}

void StudioPlayGlue::togglePlay() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (model_.isPlaying()) {
    callIf(services_.mixerPause);
    return;
  }
  if (!services_.mixerObjectCount || services_.mixerObjectCount() < 1) callIf(services_.feedVoiceMixer);
  callIf(services_.mixerPlay);
}

void StudioPlayGlue::openInPlayer(const QStringList& paths) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (state_.tab() != TALVENMainTab::play) selectTab(state_, TALVENMainTab::play);
  // The play tab's view needs a moment to come up and fill its open slot.
  QTimer::singleShot(200, this, [paths] { onPlayerOpenFiles(paths); });
}

void StudioPlayGlue::modeChanged() {
  TALVEN_ASSERT_MAIN_THREAD();
  const bool edit = state_.mode() == StudioContentState::Mode::edit;
  model_.editMode = edit;
  editModeActive = edit;
  edit_.endDragRecording();
  model_.reset();
  if (edit) return;  // the view syncs its scenes itself
  const QUrl last = model_.lastURL;
  if (last.isEmpty()) return;
  if (QFileInfo(last.toLocalFile()).isDir())
    model_.loadDirectory(last);
  else
    model_.loadPackage(last);
}

void StudioPlayGlue::trackLoaded() {
  if (talvenOnMainThread()) {
    applyTrackFlags();
    return;
  }
  // The track list belongs to the main thread, which may be editing it now.
  // Qt drops the call when the glue is gone before it runs.
  QMetaObject::invokeMethod(this, [this] { applyTrackFlags(); }, Qt::QueuedConnection);
}

void StudioPlayGlue::applyTrackFlags() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!services_.mixerSetTrackFlags) return;
  for (const EditTrack& track : edit_.tracks())
    services_.mixerSetTrackFlags(track.id, track.muted, track.solo, track.enabled);
}
