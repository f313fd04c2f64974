// The shared edit context's calls: the project the user edits reaches the
// player state's setters, the engine, mixer and speaker rig it is handed, the
// renderer's room and the main window's slots.
#include "core/player_state.h"
#include "engine/engine.h"
#include "engine/speaker_rig.h"
#include "engine/track_read_ahead.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"
#include "mixer/room.h"
#include "mixer/voice_mixer.h"
#include "project/edit_context.h"
#include "studio/wiring.h"
#include "tlvd/cover_pick_dialog.h"

// Both halves of the read-ahead go in together: one slot starts it for a folder and its stamp, the
// other drops it. Only the engine is needed, so this can be called without a mixer or a rig at
// hand.
void wirePreviewReadAhead(EditEngine& engine) {
  engine.readAheadTracks.fill([](const std::string& folder, const TALVENFolderStamp& stamp) {
    startTrackReadAhead(folder, stamp);
  });
  engine.dropReadAhead.fill(dropTrackReadAhead);
}

// Fills the context's four groups of calls: engine, mixer, world and callbacks. The mixer and the
// rig are captured by reference and must outlive every call made through the context. The engine
// is held weakly, so the context does not keep it alive.
void wireEditContext(EditProjectContext& context, const std::weak_ptr<_TALVENEngine>& weak,
                     TALVENVoiceMixer& mixer, SpeakerRig& rig) {
  EditEngine& engine = context.engine;
  engine.setPosition.fill(talvenSetTrackPosition);
  engine.setVolume.fill(talvenSetTrackVolume);
  engine.setMuted.fill(talvenSetTrackMuted);
  engine.setSolo.fill(talvenSetTrackSolo);
  // The lock keeps the engine alive for the length of the reload. Once the engine is gone the call
  // does nothing, and the caller is not told.
  engine.reloadTrackAudio.fill([weak](const std::string& trackId, bool foldMono) {
    if (auto e = weak.lock()) e->reloadTrackAudio(trackId, foldMono);
  });
  engine.setMovements.fill(talvenSetMovementList);
  engine.setSpread.fill(talvenSetSpread);
  engine.setTrackFocus.fill(talvenSetTrackFocus);
  engine.setMixerVolume.fill(talvenSetMixerVolume);
  engine.routeBeds.fill([&rig] { rig.routeBeds(); });
  wirePreviewReadAhead(engine);

  EditMixer& calls = context.mixer;
  // The key goes to the mixer unchanged, here and in the calls below, so callers must use the
  // mixer's own object keys. This gain is a separate route from setVolume above, which goes
  // through the player state.
  calls.setGain.fill([&mixer](const std::string& key, float gain) { mixer.setGain(key, gain); });
  calls.setMuted.fill([&mixer](const std::string& key, bool on) { mixer.setMuted(key, on); });
  calls.setSolo.fill([&mixer](const std::string& key, bool on) { mixer.setSolo(key, on); });
  calls.setEnabled.fill([&mixer](const std::string& key, bool on) { mixer.setEnabled(key, on); });
  calls.setFades.fill([&mixer](const std::string& key, double fadeIn_s, double fadeOut_s, const std::string& inCurve,
                               const std::string& outCurve) {
    mixer.setFades(key, fadeIn_s, fadeOut_s, inCurve, outCurve);
  });
  calls.pushFades.fill([&mixer](const std::string& key) { mixer.pushFades(key); });
  calls.level.fill([&mixer](const std::string& key) { return mixer.level(key); });
  // A relaxed read gives the flag alone. It orders no other memory, so a caller must not conclude
  // from it that other mixer state is already up to date.
  calls.isPlaying.fill([&mixer] { return mixer.isPlaying.load(std::memory_order_relaxed); });
  calls.pushAllObjectPositions.fill(pushAllObjectPositions);

  EditWorld& world = context.world;
  // Every field is written on each call, changed or not. A caller must therefore pass the complete
  // state: a field left at its default would overwrite the room's present value.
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

  // The main window's slots are called when the project calls, so the window
  // filling them later is heard.
  EditCallbacks& callbacks = context.callbacks;
  callbacks.selectionChanged.fill([](const std::string& trackId) { onSelectionChanged(trackId); });
  callbacks.transportReset.fill([] { onTransportReset(); });
  callbacks.beforeProjectReplace.fill([] { onBeforeProjectReplace(); });
  callbacks.projectChanged.fill([] { onProjectChanged(); });
  callbacks.trackMotionReleased.fill([](const std::string& trackId) { onTrackMotionReleased(trackId); });
  callbacks.objectUpdate.fill([](const std::string& trackId, float x, float y, float z, float volume) {
    onObjectUpdate(trackId, x, y, z, volume);
  });
  // The dialog's answer goes straight back to the project, so this slot, unlike the other
  // callbacks, has a result the caller uses. Only the folder comes as Qt text and is converted, to
  // UTF-8.
  callbacks.pickCoverImage.fill([](const QString& folder, const std::string& title, const std::string& author) {
    return pickCoverImage(folder.toStdString(), title, author);
  });
}
