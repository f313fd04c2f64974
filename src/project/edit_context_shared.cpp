#include "core/player_state.h"
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "engine/engine.h"
#include "engine/player_status.h"
#include "engine/speaker_rig.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"
#include "mixer/room.h"
#include "mixer/voice_mixer.h"
#include "project/edit_context.h"
#include "project/timecode.h"
#include "tlvd/cover_pick_dialog.h"

// The engine, mixer and speaker rig are reached when a call is made, not when
// the context is built, so building it creates none of them.
EditProjectContext makeSharedEditContext() {
  EditProjectContext context;
  context.attached = true;
  context.sessionFolder = editSessionFolder();
  context.prefs = &TALVENPrefs::shared();
  context.clock = makeQtEditClock();
  context.patterns = std::make_shared<TALVENPatternStore>();
  context.livePaths = std::make_shared<TALVENLivePaths>();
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
      .deliveryExportActive = &::deliveryExportActive,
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

  EditEngine& engine = context.engine;
  engine.setPosition.fill(talvenSetTrackPosition);
  engine.setVolume.fill(talvenSetTrackVolume);
  engine.setMuted.fill(talvenSetTrackMuted);
  engine.setSolo.fill(talvenSetTrackSolo);
  engine.reloadTrackAudio.fill(
      [](const std::string& trackId, bool foldMono) { _TALVENEngine::shared().reloadTrackAudio(trackId, foldMono); });
  engine.setMovements.fill(talvenSetMovements);
  engine.setSpread.fill(talvenSetSpread);
  engine.setTrackFocus.fill(talvenSetTrackFocus);
  engine.setMixerVolume.fill(talvenSetMixerVolume);
  engine.routeBeds.fill([] { SpeakerRig::shared().routeBeds(); });

  EditMixer& mixer = context.mixer;
  mixer.setGain.fill([](const std::string& key, float gain) { TALVENVoiceMixer::shared().setGain(key, gain); });
  mixer.setMuted.fill([](const std::string& key, bool on) { TALVENVoiceMixer::shared().setMuted(key, on); });
  mixer.setSolo.fill([](const std::string& key, bool on) { TALVENVoiceMixer::shared().setSolo(key, on); });
  mixer.setEnabled.fill([](const std::string& key, bool on) { TALVENVoiceMixer::shared().setEnabled(key, on); });
  mixer.setFades.fill([](const std::string& key, double fadeIn_s, double fadeOut_s, const std::string& inCurve,
                         const std::string& outCurve) {
    TALVENVoiceMixer::shared().setFades(key, fadeIn_s, fadeOut_s, inCurve, outCurve);
  });
  mixer.pushFades.fill([](const std::string& key) {
    TALVENVoiceMixer& shared = TALVENVoiceMixer::shared();
    if (const auto it = shared.keyToObject.find(key); it != shared.keyToObject.end()) shared.pushFades(it->second);
  });
  mixer.level.fill([](const std::string& key) { return TALVENVoiceMixer::shared().level(key); });
  mixer.isPlaying.fill([] { return TALVENVoiceMixer::shared().isPlaying.load(std::memory_order_relaxed); });
  mixer.pushAllObjectPositions.fill(pushAllObjectPositions);

  EditWorld& world = context.world;
  world.setPhysics.fill([](const WorldPhysicsState& s) {
    worldEnabled.store(s.roomOn, std::memory_order_relaxed);
    roomShape = s.shape;
    roomWidthM = s.widthM;
    roomDepthM = s.depthM;
    roomHeightM = s.heightM;
    roomRadiusM = s.radiusM;
    physicsDopplerOn.store(s.dopplerOn, std::memory_order_relaxed);
    physicsDelayOn.store(s.delayOn, std::memory_order_relaxed);
    distanceRolloff.store(s.rolloff, std::memory_order_relaxed);
  });
  world.autoReverbFromRoom.fill(autoReverbFromRoom);
  world.setReverb.fill(talvenSetReverb);
  world.isOutside.fill(isOutsideWorld);

  EditCallbacks& callbacks = context.callbacks;
  callbacks.selectionChanged.fill([](const std::string& trackId) { onSelectionChanged(trackId); });
  callbacks.transportReset.fill([] { onTransportReset(); });
  callbacks.beforeProjectReplace.fill([] { onBeforeProjectReplace(); });
  callbacks.projectChanged.fill([] { onProjectChanged(); });
  callbacks.trackMotionReleased.fill([](const std::string& trackId) { onTrackMotionReleased(trackId); });
  callbacks.objectUpdate.fill([](const std::string& trackId, float x, float y, float z, float volume) {
    onObjectUpdate(trackId, x, y, z, volume);
  });
  callbacks.pickCoverImage.fill([](const QString& folder, const std::string& title, const std::string& author) {
    return pickCoverImage(folder.toStdString(), title, author);
  });
  return context;
}
