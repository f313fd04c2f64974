/*
 * Builds the context of the project the user edits by pointing each player value at its
 * process-wide variable. Nothing is copied: a write through the context is at once seen by all
 * other code using that variable, and the reverse. The session folder, settings and clock are set
 * here too, while the engine, mixer, world and window calls are left unfilled.
 */
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "engine/player_status.h"
#include "mixer/physics_settings.h"
#include "project/edit_context.h"
#include "project/timecode.h"

// The values only: the composition root fills the calls (wireEditContext), so
// building the context creates no engine, mixer or speaker rig.
EditProjectContext makeSharedEditContext() {
  EditProjectContext context;
  context.attached = true;
  context.sessionFolder = editSessionFolder();
  context.prefs = &TALVENPrefs::shared();
  context.clock = makeQtEditClock();
  // A new store for each call, so a second shared context would not see the generator states of
  // the first.
  context.patterns = std::make_shared<TALVENPatternStore>();
  context.livePaths = std::make_shared<TALVENLivePaths>();
  // These variables live as long as the program, so privateState can stay empty here. A new field
  // of EditPlayerState needs an entry here and in the private table's refs, or it stays null in
  // one kind of context. The one whose global has another name is playerState, which points at
  // engineState.
  context.player = {
      .trackPositions = &::trackPositions,
      .trackVolumes = &::trackVolumes,
      .trackSpreads = &::trackSpreads,
      .trackFocus = &::trackFocus,
      .trackColors = &::trackColors,
      .trackFades = &::trackFades,
      .trackClipStarts = &::trackClipStarts,
      .trackClipTrims = &::trackClipTrims,
      .trackDopplerModes = &::trackDopplerModes,
      .trackDopplerIntensities = &::trackDopplerIntensities,
      .trackTypes = &::trackTypes,
      .bedMap = &::bedMap,
      .trackMotionHeld = &::trackMotionHeld,
      .ballMutedTracks = &::ballMutedTracks,
      .ballSoloTracks = &::ballSoloTracks,
      .worldScale = &::worldScale,
      .globalFocus = &::globalFocus,
      .foldLawDB = &::foldLawDB,
      .bedLabelConflict = &::bedLabelConflict,
      .dragRecording = &::dragRecording,
      .projectWorkStarted = &::projectWorkStarted,
      .snapMarkerTime = &::snapMarkerTime,
      .timecodeFPS = &::timecodeFPS,
      .timecodeStartOffset = &::timecodeStartOffset,
      .mixerVolume = &::mixerVolume,
      .playerPrepared = &::playerPrepared,
      .playerState = &::engineState,
      .streamingOn = &::streamingOn,
      .motionEnabled = &::motionEnabled,
      .playerSceneObjects = &::playerSceneObjects,
      .editModeActive = &::editModeActive,
      .sceneObjectCount = &::sceneObjectCount,
      .visualisationRateHz = &::visualisationRateHz,
      .mainFreezeOn = &::mainFreezeOn,
  };

  return context;
}
