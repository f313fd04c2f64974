// Speaker panning, distance and propagation delay of mixer voices.
#include "core/log.h"
#include "mixer/physics_settings.h"
#include "mixer/shared_inputs.h"
#include "mixer/voice_mixer.h"

#include <cmath>

namespace {
bool validSlot(int64_t slot) { return slot >= 0 && slot < mixerSlotCount; }
}  // namespace

std::vector<float> TALVENVoiceMixer::speakerGains(float x, float y, float z, float power,
                                                  float blur) const {
  CutZones cuts;
  cuts.x = rigCutX.load(std::memory_order_relaxed);
  cuts.y = rigCutY.load(std::memory_order_relaxed);
  cuts.z = rigCutZ.load(std::memory_order_relaxed);
  std::vector<float> gains(speakers.size());
  speakerGainsInto(speakers, x, y, z, power, blur, cuts, gains);
  return gains;
}

void TALVENVoiceMixer::computeVoiceGains(int64_t v, bool snap, float x, float y, float z) {
  if (!validSlot(v)) return;
  const float yaw = listenerYaw.load(std::memory_order_relaxed);
  if (yaw != 0.0f) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    const float rx = c * x - s * z;
    const float rz = s * x + c * z;
    x = rx;
    z = rz;
  }
  const int32_t owner = voiceOwner_[v];
  float spread = 0.0f, gain = 1.0f, power = globalFocus.load(std::memory_order_relaxed);
  int bed = 0;
  if (validSlot(owner)) {
    const SoundObject& o = objects_[owner];
    spread = o.spread;
    gain = o.gain;
    bed = o.bedCh;
    if (o.focus > 0.0f) power = o.focus;
  }
  const float rolloff = distanceRolloff.load(std::memory_order_relaxed);
  const bool bypass = physicsBypass.load(std::memory_order_relaxed);
  const bool createTab = currentTab == "create";
  const bool dopplerOn = physicsDopplerOn.load(std::memory_order_relaxed) &&
                         worldEnabled.load(std::memory_order_relaxed);
  const bool delayOn = physicsDelayOn.load(std::memory_order_relaxed);
  const double scale = worldScale.load(std::memory_order_relaxed);
  const bool bedObject = bed >= 1 && validSlot(owner);
  const float h = std::sqrt(x * x + y * y + z * z);

  // The delay follows every update, however small: a slow move whose steps
  // stay under the panning threshold would otherwise reach its target in jumps,
  // heard as a warble of the Doppler pitch.
  Voice& voice = voices_[v];
  if (bedObject || bypass || !createTab || !(dopplerOn || delayOn)) {
    voice.delayFrames.store(0, std::memory_order_relaxed);
    voice.delayCur.store(0.0, std::memory_order_relaxed);
    voice.delayTgt.store(0.0, std::memory_order_relaxed);
    voice.doppler.store(false, std::memory_order_relaxed);
  } else {
    // Propagation delay of the distance in metres at the speed of sound.
    double m = scale * h / speedOfSoundMS * static_cast<double>(mixerSampleRate);
    if (!(m > 0.0)) m = 0.0;
    m = std::min(m, 1e12);
    if (dopplerOn) {
      if (voice.doppler.load(std::memory_order_relaxed)) {
        voice.delayTgt.store(m - static_cast<double>(voice.delayFrames.load(std::memory_order_relaxed)),
                             std::memory_order_relaxed);
      } else {
        voice.delayCur.store(0.0, std::memory_order_relaxed);
        voice.delayTgt.store(0.0, std::memory_order_relaxed);
        voice.delayFrames.store(static_cast<int64_t>(m), std::memory_order_relaxed);
        voice.doppler.store(true, std::memory_order_relaxed);
      }
    } else {
      voice.doppler.store(false, std::memory_order_relaxed);
      // A running voice keeps its delay while playing: a jump would click.
      if (!isPlaying.load(std::memory_order_relaxed) || voice.delayFrames.load(std::memory_order_relaxed) == 0)
        voice.delayFrames.store(static_cast<int64_t>(m), std::memory_order_relaxed);
    }
  }

  // Unchanged inputs (within 0.005 per coordinate and gain) keep the gains. The
  // physics switches and scale belong to the inputs too, so that re-sending
  // every position after switching delay or Doppler applies it. A snap
  // recomputes whatever the last inputs were and makes its own the last ones.
  const PosAux aux{spread,
                   static_cast<float>(bed),
                   power + 31.0f * rolloff + (bypass ? 1000.0f : 0.0f),
                   rigGen,
                   (createTab ? 1.0f : 0.0f) + (dopplerOn ? 2.0f : 0.0f) + (delayOn ? 4.0f : 0.0f),
                   scale};
  const PosKey key{x, y, z, gain};
  if (!snap) {
    const PosAux& lastAux = lastPosAux_[v];
    const PosKey& last = lastPosKey_[v];
    if (lastAux.spread == aux.spread && lastAux.bed == aux.bed && lastAux.focusKey == aux.focusKey &&
        lastAux.rigGen == aux.rigGen && lastAux.physics == aux.physics && lastAux.scale == aux.scale &&
        std::fabs(last.x - key.x) <= 0.005f && std::fabs(last.y - key.y) <= 0.005f &&
        std::fabs(last.z - key.z) <= 0.005f && std::fabs(last.gain - key.gain) <= 0.005f)
      return;
  }
  lastPosKey_[v] = key;
  lastPosAux_[v] = aux;

  std::vector<float> pan = rigSpeakersSorted.empty()
                               ? speakerGains(x, y, z, power, 0.3f)
                               : rigPanGains(rigSpeakersSorted, x, y, z, spread, power);
  float distanceGain = 1.0f;
  if (bedObject) {
    if (static_cast<size_t>(bed) <= pan.size()) {
      std::fill(pan.begin(), pan.end(), 0.0f);
      pan[static_cast<size_t>(bed - 1)] = 1.0f;
    }
  } else if (rolloff > 0.0f && !bypass) {
    distanceGain = 1.0f / ((std::max(h, 1.0f) - 1.0f) * rolloff + 1.0f);
  }

  // Channels beyond the rig get silence, so a voice that last played on a larger
  // rig fades out of outputs the current rig does not have.
  const size_t count = std::min<size_t>(pan.size(), mixerChannelCount);
  for (size_t i = 0; i < mixerChannelCount; ++i) {
    const float g = i < count ? distanceGain * gain * pan[i] : 0.0f;
    tgtGain(v, static_cast<int>(i)).store(g, std::memory_order_relaxed);
    if (snap) curGain(v, static_cast<int>(i)).store(g, std::memory_order_relaxed);
  }
}

void TALVENVoiceMixer::refreshAllGains() {
  for (int32_t i = 0; i < std::min(nextObjectId, mixerSlotCount); ++i) {
    const SoundObject& o = objects_[i];
    if (o.used && validSlot(o.voice)) computeVoiceGains(o.voice, false, o.x, o.y, o.z);
  }
}

void TALVENVoiceMixer::setPositionStereo(const std::string& key, float x, float y, float z,
                                         float spread) {
  const auto slot = slotOfKey(key);
  if (keyToObject.contains(key + "#R")) {
    if (!keyToObject.contains(key)) return;
    const TALVENSpreadPair pair = spreadPositions(x, y, z, spread);
    if (slot && objects_[*slot].used) setPositionOfSlot(*slot, pair.left.x, pair.left.y, pair.left.z);
    if (const auto partner = slotOfKey(key + "#R"); partner && objects_[*partner].used)
      setPositionOfSlot(*partner, pair.right.x, pair.right.y, pair.right.z);
    return;
  }
  if (!slot) return;
  objects_[*slot].spread = spread;
  if (objects_[*slot].used) setPositionOfSlot(*slot, x, y, z);
}

void TALVENVoiceMixer::setSpeakers(const std::vector<TALVENPosition>& positions) {
  speakers.assign(positions.begin(),
                  positions.begin() + static_cast<std::ptrdiff_t>(
                                          std::min<size_t>(positions.size(), mixerChannelCount)));
}

void TALVENVoiceMixer::setDefaultSpeakers() { setSpeakers(defaultSpeakerLayout()); }

void TALVENVoiceMixer::loadRig() {
  if (TALVEN_RIG_SPEAKERS.empty()) {
    talvenLog(TALVENLogLevel::info, "VoiceMixer: kein Rig geladen (TALVEN_RIG_SPEAKERS leer)");
    return;
  }
  std::vector<TALVENRigSpeaker> rig = TALVEN_RIG_SPEAKERS;
  sortRigSpeakersByChannel(rig);
  rigSpeakersSorted = rig;
  std::vector<TALVENPosition> positions;
  std::string names;
  for (const auto& s : rig) {
    positions.push_back({s.x, s.y, s.z});
    if (!names.empty()) names += ", ";
    names += s.name;
  }
  setSpeakers(positions);
  rigGen += 1.0f;
  talvenLog(TALVENLogLevel::info, "VoiceMixer: Rig geladen - " + std::to_string(rig.size()) +
                                      " Speaker: " + names);
}
