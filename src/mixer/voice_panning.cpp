// Speaker panning, distance and propagation delay of mixer voices: the
// mixer's inputs gathered for the arithmetic of voice_gains.h and its results
// applied to the voice.
#include "core/log.h"
#include "core/partner_key.h"
#include "mixer/monitor_speakers.h"
#include "mixer/physics_settings.h"
#include "mixer/shared_inputs.h"
#include "mixer/voice_gains.h"
#include "mixer/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace {

bool validSlot(int64_t slot) { return slot >= 0 && slot < mixerSlotCount; }

// The speaker rig's cut widths as they stand.
CutZones rigCutZones() {
  CutZones cuts;
  cuts.x = rigCutX.load(std::memory_order_relaxed);
  cuts.y = rigCutY.load(std::memory_order_relaxed);
  cuts.z = rigCutZ.load(std::memory_order_relaxed);
  return cuts;
}

}  // namespace

std::vector<float> TALVENVoiceMixer::speakerGains(float x, float y, float z, float power,
                                                  float blur) const {
  std::vector<float> gains(speakers.size());
  speakerGainsInto(speakers, x, y, z, power, blur, rigCutZones(), gains);
  return gains;
}

TALVENVoiceGainInputs TALVENVoiceMixer::gainInputs(int64_t v, float x, float y, float z) const {
  TALVENVoiceGainInputs in;
  turnByListenerYaw(x, z, listenerYaw.load(std::memory_order_relaxed));
  in.x = x;
  in.y = y;
  in.z = z;
  in.focus = globalFocus.load(std::memory_order_relaxed);
  if (const int32_t owner = voiceOwner_[v]; validSlot(owner)) {
    const SoundObject& o = objects_[owner];
    in.spread = o.spread;
    in.gain = o.gain;
    in.bedChannel = o.bedCh;
    if (o.focus > 0.0f) in.focus = o.focus;
  }
  in.distanceRolloff = distanceRolloff.load(std::memory_order_relaxed);
  in.physicsBypass = physicsBypass.load(std::memory_order_relaxed);
  in.delayApplies = currentTab.load(std::memory_order_relaxed) == TALVENMainTab::create;
  in.dopplerOn = physicsDopplerOn.load(std::memory_order_relaxed) && worldEnabled.load(std::memory_order_relaxed);
  in.delayOn = physicsDelayOn.load(std::memory_order_relaxed);
  in.worldScale_m = worldScale.load(std::memory_order_relaxed);
  return in;
}

void TALVENVoiceMixer::applyDelay(Voice& voice, const TALVENVoiceDelay& delay, bool snap) {
  switch (delay.mode) {
    case TALVENDelayMode::none:
      voice.delayFrames.store(0, std::memory_order_relaxed);
      voice.doppler.store(false, std::memory_order_relaxed);
      break;
    case TALVENDelayMode::doppler: {
      // The delay follows every position as a knot at the position's motion
      // time; the render thread plays the knots as a smooth curve.
      const int64_t stamp = motionStamp();
      voice.delayFrames.store(0, std::memory_order_relaxed);
      if (snap || !voice.doppler.load(std::memory_order_relaxed)) {
        voice.delayTrack.restart(stamp, delay.frames);
        voice.doppler.store(true, std::memory_order_release);
      } else {
        voice.delayTrack.add(stamp, delay.frames, motionUpdateFrames.load(std::memory_order_relaxed) / 2);
      }
      break;
    }
    case TALVENDelayMode::fixed:
      voice.doppler.store(false, std::memory_order_relaxed);
      // A running voice keeps its delay while playing: a jump would click.
      if (!isPlaying.load(std::memory_order_relaxed) || voice.delayFrames.load(std::memory_order_relaxed) == 0)
        voice.delayFrames.store(static_cast<int64_t>(delay.frames), std::memory_order_relaxed);
      break;
  }
}

int64_t TALVENVoiceMixer::motionStamp() const {
  // Positions set during a tick belong to the time the tick latched; others
  // (a drag between ticks, an offline render) to the time rendered so far.
  const int64_t now = motionClock.load(std::memory_order_acquire);
  const int64_t fresh = motionUpdateFrames.load(std::memory_order_relaxed) + mixerMaxBlock;
  return motionStamp_ <= now && motionStamp_ >= now - fresh ? motionStamp_ : now;
}

void TALVENVoiceMixer::latchMotionStamp() { motionStamp_ = motionClock.load(std::memory_order_acquire); }

void TALVENVoiceMixer::setMotionUpdateInterval(double seconds) {
  const double frames = std::round(seconds * static_cast<double>(mixerSampleRate));
  motionUpdateFrames.store(frames >= 1.0 ? std::min(static_cast<int64_t>(frames), mixerSampleRate) : 1,
                           std::memory_order_relaxed);
}

void TALVENVoiceMixer::computeVoiceGains(int64_t v, bool snap, float x, float y, float z) {
  if (!validSlot(v)) return;
  const TALVENVoiceGainInputs in = gainInputs(v, x, y, z);

  // The delay follows every update, however small: a slow move whose steps
  // stay under the panning threshold would otherwise reach its target in jumps,
  // heard as a warble of the Doppler pitch.
  applyDelay(voices_[v], voicePropagationDelay(in), snap);

  // Unchanged inputs (within 0.005 per coordinate and gain) keep the gains. The
  // physics switches and scale belong to the inputs too, so that re-sending
  // every position after switching delay or Doppler applies it. A snap
  // recomputes whatever the last inputs were and makes its own the last ones.
  const PosAux aux{in.spread,
                   static_cast<float>(in.bedChannel),
                   in.focus + 31.0f * in.distanceRolloff + (in.physicsBypass ? 1000.0f : 0.0f),
                   rigGen,
                   (in.delayApplies ? 1.0f : 0.0f) + (in.dopplerOn ? 2.0f : 0.0f) + (in.delayOn ? 4.0f : 0.0f),
                   in.worldScale_m};
  const PosKey key{in.x, in.y, in.z, in.gain};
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

  const std::array<float, mixerChannelCount> gains =
      voiceTargetGains(in, {rigSpeakersSorted, speakers, rigCutZones()});
  for (int k = 0; k < mixerChannelCount; ++k) {
    const float g = gains[static_cast<size_t>(k)];
    tgtGain(v, k).store(g, std::memory_order_relaxed);
    if (snap) curGain(v, k).store(g, std::memory_order_relaxed);
  }
  // The render thread ramps to the new targets (a snapped voice starts on them).
  if (!snap) voices_[v].gainGen.fetch_add(1, std::memory_order_release);
}

void TALVENVoiceMixer::refreshAllGains() {
  for (int32_t i = 0; i < std::min(nextObjectId_, mixerSlotCount); ++i) {
    const SoundObject& o = objects_[i];
    if (o.used && validSlot(o.voice)) computeVoiceGains(o.voice, false, o.x, o.y, o.z);
  }
}

void TALVENVoiceMixer::setPositionStereo(const std::string& key, float x, float y, float z,
                                         float spread) {
  const auto slot = slotOfKey(key);
  if (keyToObject_.contains(partnerKey(key))) {
    if (!keyToObject_.contains(key)) return;
    const TALVENSpreadPair pair = spreadPositions(x, y, z, spread);
    if (slot && objects_[*slot].used) setPositionOfSlot(*slot, pair.left.x, pair.left.y, pair.left.z);
    if (const auto partner = slotOfKey(partnerKey(key)); partner && objects_[*partner].used)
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
  const std::vector<TALVENRigSpeaker>& rendered = renderedSpeakers();
  if (rendered.empty()) {
    talvenLog(TALVENLogLevel::info, "VoiceMixer: kein Rig geladen (TALVEN_RIG_SPEAKERS leer)");
    return;
  }
  std::vector<TALVENRigSpeaker> rig = rendered;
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
