// The live state of one track: position, volume, pitch, mute and solo. Each
// setter stores the value in the per-track tables and passes it on to what
// renders or shows the track. Volume, mute and solo act on the engine's graph
// only; the voice mixer's object gains are the feed's and the callers' business.
#include "core/player_state.h"
#include "core/partner_key.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "engine/engine.h"
#include "mixer/physics.h"
#include "mixer/voice_mixer.h"

namespace {

// A track with no stored spread counts as 0.
float storedSpread(const std::string& trackId) {
  const auto spread = trackSpreads.find(trackId);
  return spread == trackSpreads.end() ? 0.0f : spread->second;
}

// A track whose type was never recorded is not a stage track.
bool isStage(const std::string& trackId) {
  const auto type = trackTypes.find(trackId);
  return type != trackTypes.end() && type->second == TALVENTrackType::stage;
}

}  // namespace

// The table, the monitor and the mixer get the position even when the track has no node in the
// graph. Below the node check only the graph is touched: the rig's matrix while the rig is live,
// the environment nodes otherwise.
void _TALVENEngine::setPosition(const std::string& trackId, float x, float y, float z) {
  trackPositions[trackId] = {x, y, z};
  if (currentTab == TALVENMainTab::create) physicsDopplerUpdate(trackId, x, y, z);
  spaceMonitorMoveObjectHook(trackId, x, y, z);
  const float spread = storedSpread(trackId);
  mixer_.setPositionStereo(trackId, x, y, z, spread);

  const auto node = mixerNodes.find(trackId);
  if (node == mixerNodes.end()) return;
  // The right half of a split track has its own node under the partner key, and finding it is what
  // marks the track as split.
  const auto right = mixerNodes.find(partnerKey(trackId));
  const bool split = right != mixerNodes.end();

  if (rigLive) {
    if (isStage(trackId)) {
      routeTrackToMatrix();
    } else if (split) {
      const TALVENSpreadPair pair = spreadPositions(x, y, z, spread);
      applyMatrixPanning(trackId, pair.left.x, pair.left.y, pair.left.z);
      applyMatrixPanning(partnerKey(trackId), pair.right.x, pair.right.y, pair.right.z);
    } else if (const auto offset = matrixChannelOffset.find(trackId); offset != matrixChannelOffset.end()) {
      const std::string base = baseTrackKey(trackId);
      if (isStage(base) || !matrixUnit) return;
      // The base track's volume is multiplied into each crosspoint gain, so a volume change has to
      // come through here again, as setVolume does.
      const float g = talvenEffectiveVolume(base);
      const std::vector<float> gains = rigPanGains(TALVEN_RIG_SPEAKERS, x, y, z, spread, talvenTrackFocus(base));
      for (size_t i = 0; i < TALVEN_RIG_SPEAKERS.size() && i < gains.size(); ++i) {
        // Speaker channels count from 1 and matrix outputs from 0: channel 1 writes output 0 and
        // 65,536 writes 65,535. A speaker outside that range is skipped, which also keeps channel
        // - 1 from wrapping below zero in the unsigned cast.
        const int64_t channel = TALVEN_RIG_SPEAKERS[i].channel;
        if (channel < 1 || channel > 65'536) continue;
        setMatrixCrosspointGain(*matrixUnit->unit, static_cast<uint32_t>(offset->second),
                                static_cast<uint32_t>(channel - 1), g * gains[i]);
      }
    }
    return;
  }

  // The environment's space has z toward the back.
  if (split) {
    const TALVENSpreadPair pair = spreadPositions(x, y, z, spread);
    node->second->position = {pair.left.x, pair.left.y, -pair.left.z};
    right->second->position = {pair.right.x, pair.right.y, -pair.right.z};
  } else {
    node->second->position = {x, y, -z};
  }
}

void _TALVENEngine::setVolume(const std::string& trackId, float volume) {
  setVolume(trackId, volume, talvenAnySolo());
}

// The table keeps the volume asked for, while the nodes get the effective one, so unmuting can
// work from the stored value.
void _TALVENEngine::setVolume(const std::string& trackId, float volume, bool anySolo) {
  trackVolumes[trackId] = volume;
  const auto node = mixerNodes.find(trackId);
  if (node == mixerNodes.end()) return;
  const float g = talvenEffectiveVolume(trackId, anySolo);
  node->second->outputVolume = g;
  if (const auto right = mixerNodes.find(partnerKey(trackId)); right != mixerNodes.end()) right->second->outputVolume = g;

  // In the rig the volume is part of the matrix gains. Sending the stored position again makes
  // setPosition write them anew.
  if (!rigLive) return;
  if (isStage(trackId)) {
    routeTrackToMatrix();
  } else if (const auto p = trackPositions.find(trackId); p != trackPositions.end()) {
    const TALVENPosition position = p->second;
    setPosition(trackId, position.x, position.y, position.z);
  }
}

void _TALVENEngine::setPitch(const std::string& trackId, float semitones) {
  trackPitches[trackId] = semitones;
  const auto node = timePitchNodes.find(trackId);
  if (node == timePitchNodes.end()) return;
  // One semitone is 100 cents, so 1.5 becomes 150.
  node->second->pitchCents = semitones * 100.0f;
  if (const auto right = timePitchNodes.find(partnerKey(trackId)); right != timePitchNodes.end())
    right->second->pitchCents = semitones * 100.0f;
}

// The flag is stored first because setVolume works out the effective volume from it. Without a
// stored volume only the flag is kept.
void _TALVENEngine::setMuted(const std::string& trackId, bool muted) {
  mutedTracks[trackId] = muted;
  if (const auto volume = trackVolumes.find(trackId); volume != trackVolumes.end()) setVolume(trackId, volume->second);
}

// One track's solo changes what the others may play, so each track with a stored volume is set
// again.
void _TALVENEngine::setSolo(const std::string& trackId, bool solo) {
  soloTracks[trackId] = solo;
  // A copy: setVolume writes the table while it is walked.
  const auto volumes = trackVolumes;
  // Asked once, after the flag is stored, and used for the whole walk.
  const bool anySolo = talvenAnySolo();
  for (const auto& [id, volume] : volumes) setVolume(id, volume, anySolo);
}
