#include "mixer/voice_mixer.h"

#include "core/partner_key.h"
#include "core/session_report.h"
#include "mixer/physics.h"
#include "mixer/render_stats.h"
#include "mixer/shared_inputs.h"
#include "mixer/voice_pool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

TALVENVoiceMixer::TALVENVoiceMixer()
    : voices_(new Voice[mixerSlotCount]),
      objects_(new SoundObject[mixerSlotCount]),
      voiceOwner_(new int32_t[mixerSlotCount]),
      curGain_(new std::atomic<float>[size_t{mixerSlotCount} * mixerChannelCount]),
      tgtGain_(new std::atomic<float>[size_t{mixerSlotCount} * mixerChannelCount]),
      voiceMeters_(new std::atomic<float>[mixerSlotCount]),
      lastPosKey_(new PosKey[mixerSlotCount]),
      lastPosAux_(new PosAux[mixerSlotCount]),
      gainStep_(new float[size_t{mixerSlotCount} * mixerChannelCount]()),
      jobBufs_{std::unique_ptr<TALVENVoiceJob[]>(new TALVENVoiceJob[mixerSlotCount]),
               std::unique_ptr<TALVENVoiceJob[]>(new TALVENVoiceJob[mixerSlotCount])},
      dopBuf_(new float[2 * mixerMaxBlock]()),
      foldL_(new float[mixerMaxBlock]()),
      foldR_(new float[mixerMaxBlock]()),
      discard_(new float[size_t{mixerChannelCount} * mixerMaxBlock]()) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  for (int32_t i = 0; i < mixerSlotCount; ++i) {
    voiceOwner_[i] = -1;
    voiceMeters_[i].store(0.0f, std::memory_order_relaxed);
    lastPosKey_[i] = {nan, nan, nan, nan};
    lastPosAux_[i] = {nan, nan, nan, nan, nan, std::numeric_limits<double>::quiet_NaN()};
  }
  for (size_t i = 0; i < size_t{mixerSlotCount} * mixerChannelCount; ++i) {
    curGain_[i].store(0.0f, std::memory_order_relaxed);
    tgtGain_[i].store(0.0f, std::memory_order_relaxed);
  }
  for (auto& m : channelMeters_) m.store(0.0f, std::memory_order_relaxed);
  setDefaultSpeakers();
  TALVENVoicePool::shared().configure(mixerMaxBlock);
  voicePool.store(&TALVENVoicePool::shared(), std::memory_order_release);
}

TALVENVoiceMixer::~TALVENVoiceMixer() {
  *alive_ = false;
  // A late pool worker may still read this mixer's jobs and the samples they name.
  if (handedTo_ != nullptr) handedTo_->awaitLateWorkers();
}

TALVENVoiceMixer& TALVENVoiceMixer::shared() {
  static TALVENVoiceMixer* instance = new TALVENVoiceMixer();  // lives for the whole process
  return *instance;
}

// ---- Commands ----

void TALVENVoiceMixer::append(Command command) {
  command.seq = ++issuedSeq_;
  pending_.append(command);
}

void TALVENVoiceMixer::applyCommand(const Command& cmd) noexcept {
  appliedSeq_ = cmd.seq;
  if (!validMixerSlot(cmd.slot)) return;
  Voice& v = voices_[cmd.slot];
  switch (cmd.kind) {
    case startVoice: {
      v.playback = cmd.playback;
      v.playhead.store(cmd.startPlayhead, std::memory_order_relaxed);
      // The voice starts at its owner's gains and delay as they are now, with
      // no gain ramp or delay curve the slot's previous voice left running.
      v.gainGenSeen = v.gainGen.load(std::memory_order_acquire);
      v.rampLeft = 0;
      const int64_t row = cmd.slot * mixerChannelCount;
      for (int k = 0; k < mixerChannelCount; ++k)
        curGain_[row + k].store(tgtGain_[row + k].load(std::memory_order_relaxed), std::memory_order_relaxed);
      v.delayState = {};
      v.active.store(true, std::memory_order_relaxed);
      if (cmd.slot >= voiceScanLimit.load(std::memory_order_relaxed))
        voiceScanLimit.store(cmd.slot + 1, std::memory_order_relaxed);
      break;
    }
    case stopVoiceKind:
      v.active.store(false, std::memory_order_relaxed);
      break;
    case seekKind:
      masterPlayhead.store(std::max<int64_t>(cmd.startPlayhead, 0), std::memory_order_release);
      break;
    case setFadesKind:
      v.playback.fadeInFrames = cmd.playback.fadeInFrames;
      v.playback.fadeOutFrames = cmd.playback.fadeOutFrames;
      v.playback.fadeInCurve = cmd.playback.fadeInCurve;
      v.playback.fadeOutCurve = cmd.playback.fadeOutCurve;
      break;
    case offsetAndFadeInKind:
      v.playback.offsetFrames = cmd.playback.offsetFrames;
      v.playback.fadeInFrames = cmd.playback.fadeInFrames;
      break;
    default:
      break;
  }
}

void TALVENVoiceMixer::retire(std::shared_ptr<const void> item) {
  retired_.retire(std::move(item), issuedSeq_);
}

void TALVENVoiceMixer::stopVoice(int64_t voiceSlot) {
  Command c;
  c.kind = stopVoiceKind;
  c.slot = voiceSlot;
  append(c);
}

void TALVENVoiceMixer::seek(int64_t frame) {
  Command c;
  c.kind = seekKind;
  c.startPlayhead = std::max<int64_t>(frame, 0);
  append(c);
}

// ---- Objects ----

std::optional<int32_t> TALVENVoiceMixer::addObject(const std::string& key, ObjectDescription description) {
  dropKey(key);
  const auto slot = allocateObject();
  if (!slot) return std::nullopt;
  SoundObject& o = objects_[*slot];
  o = SoundObject{};
  o.used = true;
  o.wantAudible = true;
  o.playback = description.playback;
  o.x = description.x;
  o.y = description.y;
  o.z = description.z;
  o.gain = description.gain;
  o.bedCh = description.bedChannel;
  keyToObject_[key] = *slot;
  if (description.keepAlive) objBuffers_[*slot] = std::move(description.keepAlive);
  if (o.playback.frameCount > maxFrames.load(std::memory_order_relaxed))
    maxFrames.store(o.playback.frameCount, std::memory_order_relaxed);
  return slot;
}

std::optional<int32_t> TALVENVoiceMixer::allocateObject() {
  // The lowest free slot. Every slot below the hint is in use, so the scan starts
  // there; callers mark a slot used right after, which moves the hint on next time.
  for (; freeSlotHint_ < nextObjectId_; ++freeSlotHint_)
    if (!objects_[freeSlotHint_].used) return freeSlotHint_;
  if (nextObjectId_ < mixerSlotCount) return nextObjectId_++;
  return std::nullopt;
}

void TALVENVoiceMixer::setWantAudible(int64_t slot, bool flag) {
  if (validMixerSlot(slot) && objects_[slot].used) objects_[slot].wantAudible = flag;
}

std::optional<int32_t> TALVENVoiceMixer::slotOfKey(const std::string& key) const {
  const auto it = keyToObject_.find(key);
  if (it == keyToObject_.end() || !validMixerSlot(it->second)) return std::nullopt;
  return it->second;
}

template <typename F>
void TALVENVoiceMixer::forKeyAndPartner(const std::string& key, F f) {
  if (const auto slot = slotOfKey(key)) f(*slot);
  assignPartnerKey(partnerKey_, key);
  if (const auto partner = slotOfKey(partnerKey_)) f(*partner);
}

void TALVENVoiceMixer::resetObjectSlot(int32_t slot) {
  objects_[slot] = SoundObject{};
  freeSlotHint_ = std::min(freeSlotHint_, slot);
}

void TALVENVoiceMixer::dropKey(const std::string& key) {
  const auto it = keyToObject_.find(key);
  if (it == keyToObject_.end()) return;
  const int32_t slot = it->second;
  if (validMixerSlot(slot)) {
    const int32_t voice = objects_[slot].voice;
    if (validMixerSlot(voice)) {
      stopVoice(voice);
      voiceOwner_[voice] = -1;
      freeVoiceHint_ = std::min(freeVoiceHint_, voice);
    }
    resetObjectSlot(slot);
    // The render thread may still read the samples until the stop is applied.
    if (const auto buffer = objBuffers_.find(slot); buffer != objBuffers_.end()) {
      retire(std::move(buffer->second));
      objBuffers_.erase(buffer);
    }
  }
  keyToObject_.erase(it);
}

void TALVENVoiceMixer::removeObject(const std::string& key) { dropKey(key); }

void TALVENVoiceMixer::removeObjects(const std::vector<std::string>& keys) {
  std::vector<std::string> present;
  for (const auto& key : keys)
    if (keyToObject_.contains(key)) present.push_back(key);
  if (present.empty()) return;
  // Removal under a short fade-out of the transport ramp, so no voice is cut
  // off mid-waveform.
  const bool wasPlaying = isPlaying.exchange(false);
  if (wasPlaying) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  for (const auto& key : present) dropKey(key);
  reallocVoices();
  if (wasPlaying) isPlaying.store(true);
}

void TALVENVoiceMixer::detachStreams(std::vector<const float*> rings) {
  std::erase(rings, nullptr);
  if (rings.empty()) return;
  std::sort(rings.begin(), rings.end());
  for (int32_t i = 0; i < std::min(nextObjectId_, mixerSlotCount); ++i) {
    SoundObject& o = objects_[i];
    if (!o.used || !std::binary_search(rings.begin(), rings.end(), o.playback.streamRing)) continue;
    if (validMixerSlot(o.voice)) {
      stopVoice(o.voice);
      voiceOwner_[o.voice] = -1;
      freeVoiceHint_ = std::min(freeVoiceHint_, o.voice);
      o.voice = -1;
    }
    o.playback.streamRing = nullptr;
    o.playback.streamRingFrames = 0;
    o.playback.streamVF = nullptr;
    o.playback.streamVT = nullptr;
  }
}

void TALVENVoiceMixer::dropObjects(const std::vector<std::string>& keys) {
  for (const auto& key : keys) dropKey(key);
}

void TALVENVoiceMixer::resetObjects() {
  for (int32_t v = 0; v < mixerSlotCount; ++v) {
    if (voiceOwner_[v] != -1 || voices_[v].active.load(std::memory_order_relaxed)) stopVoice(v);
    voiceOwner_[v] = -1;
  }
  requestMeterClear(voiceMeterSet);
  freeVoiceHint_ = 0;
  for (int32_t i = 0; i < std::min(nextObjectId_, mixerSlotCount); ++i) resetObjectSlot(i);
  keyToObject_.clear();
  nextObjectId_ = 0;
  for (auto& [slot, buffer] : objBuffers_) retire(std::move(buffer));
  objBuffers_.clear();
  maxFrames.store(0);
}

void TALVENVoiceMixer::setGain(const std::string& key, float gain) {
  const float g = std::clamp(gain, 0.0f, 4.0f);
  forKeyAndPartner(key, [&](int32_t slot) { setObjectGain(slot, g); });
}

void TALVENVoiceMixer::setObjectGain(int64_t slot, float gain) {
  if (!validMixerSlot(slot) || !objects_[slot].used) return;
  SoundObject& o = objects_[slot];
  o.gain = gain;
  if (validMixerSlot(o.voice)) computeVoiceGains(o.voice, false, o.x, o.y, o.z);
}

void TALVENVoiceMixer::setOffset(const std::string& key, double seconds) {
  const int64_t frames = mixerFramesOf(seconds);
  forKeyAndPartner(key, [&](int32_t slot) { objects_[slot].playback.offsetFrames = frames; });
}

void TALVENVoiceMixer::setTrim(const std::string& key, double startSeconds, double endSeconds) {
  const int64_t start = mixerFramesOf(startSeconds);
  const int64_t end = endSeconds > 0 ? mixerFramesOf(endSeconds) : 0;
  forKeyAndPartner(key, [&](int32_t slot) {
    objects_[slot].playback.trimStartFrames = start;
    objects_[slot].playback.trimEndFrames = end;
  });
}

void TALVENVoiceMixer::setFades(const std::string& key, double fadeInSeconds,
                                double fadeOutSeconds, const std::string& fadeInCurveName,
                                const std::string& fadeOutCurveName) {
  const int64_t in = mixerFramesOf(fadeInSeconds);
  const int64_t out = mixerFramesOf(fadeOutSeconds);
  const TALVENFadeCurve inCurve = fadeCurveNamed(fadeInCurveName);
  const TALVENFadeCurve outCurve = fadeCurveNamed(fadeOutCurveName);
  forKeyAndPartner(key, [&](int32_t slot) {
    TALVENVoicePlayback& p = objects_[slot].playback;
    p.fadeInFrames = in;
    p.fadeOutFrames = out;
    p.fadeInCurve = inCurve;
    p.fadeOutCurve = outCurve;
  });
}

void TALVENVoiceMixer::pushFades(int64_t slot) {
  if (!validMixerSlot(slot)) return;
  const SoundObject& o = objects_[slot];
  if (!validMixerSlot(o.voice)) return;
  Command c;
  c.kind = setFadesKind;
  c.slot = o.voice;
  c.playback = o.playback;
  append(c);
}

void TALVENVoiceMixer::pushFades(const std::string& key) {
  if (const auto slot = slotOfKey(key)) pushFades(*slot);
}

void TALVENVoiceMixer::setOffsetAndFadeIn(int64_t slot, int64_t offsetFrames,
                                          int64_t fadeInFrames) {
  if (!validMixerSlot(slot)) return;
  SoundObject& o = objects_[slot];
  o.playback.offsetFrames = offsetFrames;
  if (!validMixerSlot(o.voice)) return;
  Command c;
  c.kind = offsetAndFadeInKind;
  c.slot = o.voice;
  c.playback.offsetFrames = offsetFrames;
  c.playback.fadeInFrames = fadeInFrames;
  append(c);
}

void TALVENVoiceMixer::restartAtPlayhead(const std::string& key, double milliseconds) {
  const int64_t fade = std::max<int64_t>(mixerFramesOf(std::max(milliseconds, 10.0) / 1000.0), 1);
  const int64_t playhead = masterPlayhead.load();
  forKeyAndPartner(key, [&](int32_t slot) { setOffsetAndFadeIn(slot, playhead, fade); });
}

void TALVENVoiceMixer::setBedChannel(const std::string& key, int channel) {
  forKeyAndPartner(key, [&](int32_t slot) { objects_[slot].bedCh = channel; });
}

void TALVENVoiceMixer::clearBedChannels() {
  for (int32_t i = 0; i < std::min(nextObjectId_, mixerSlotCount); ++i) objects_[i].bedCh = 0;
}

void TALVENVoiceMixer::setPositionOfSlot(int32_t slot, float x, float y, float z) {
  SoundObject& o = objects_[slot];
  o.x = x;
  o.y = y;
  o.z = z;
  if (validMixerSlot(o.voice)) computeVoiceGains(o.voice, false, x, y, z);
}

void TALVENVoiceMixer::setPosition(const std::string& key, float x, float y, float z) {
  forKeyAndPartner(key, [&](int32_t slot) { setPositionOfSlot(slot, x, y, z); });
}

void TALVENVoiceMixer::setFocus(const std::string& key, float focus) {
  forKeyAndPartner(key, [&](int32_t slot) { objects_[slot].focus = focus; });
}

void TALVENVoiceMixer::setMuted(const std::string& key, bool flag) {
  forKeyAndPartner(key, [&](int32_t slot) { objects_[slot].muted = flag; });
  updateAudibility();
}

void TALVENVoiceMixer::setSolo(const std::string& key, bool flag) {
  forKeyAndPartner(key, [&](int32_t slot) { objects_[slot].solo = flag; });
  updateAudibility();
}

void TALVENVoiceMixer::setEnabled(const std::string& key, bool flag) {
  forKeyAndPartner(key, [&](int32_t slot) { objects_[slot].enabled = flag; });
  updateAudibility();
}

void TALVENVoiceMixer::setEnabled(const std::vector<std::string>& keys, bool flag) {
  for (const std::string& key : keys) forKeyAndPartner(key, [&](int32_t slot) { objects_[slot].enabled = flag; });
  updateAudibility();
}

float TALVENVoiceMixer::level(const std::string& key) const {
  const auto slot = slotOfKey(key);
  if (!slot) return 0.0f;
  const int32_t voice = objects_[*slot].voice;
  return validMixerSlot(voice) ? voiceMeters_[voice].load(std::memory_order_relaxed) : 0.0f;
}

// ---- Transport values ----

int64_t TALVENVoiceMixer::contentEndFrame() const noexcept {
  const int64_t loopEnd = loopEndFrame_.load(std::memory_order_relaxed);
  return loopEnd > 0 ? loopEnd : maxFrames.load(std::memory_order_relaxed);
}

int64_t TALVENVoiceMixer::loopStartFrame() const noexcept {
  return loopStartFrame_.load(std::memory_order_relaxed);
}

void TALVENVoiceMixer::setTimelineLoopFrames(int64_t startFrame, int64_t endFrame) {
  loopStartFrame_.store(std::max<int64_t>(startFrame, 0), std::memory_order_relaxed);
  loopEndFrame_.store(std::max<int64_t>(endFrame, 0), std::memory_order_relaxed);
}

// ---- Hooks ----

template <typename T>
void TALVENVoiceMixer::publishHook(std::atomic<T*>& slot, std::shared_ptr<T> hook,
                                   std::shared_ptr<T>& keep) {
  slot.store(hook.get(), std::memory_order_release);
  // The render thread may be inside the old instance right now.
  retire(std::move(keep));
  keep = std::move(hook);
}

void TALVENVoiceMixer::setChannelEQ(std::shared_ptr<RenderChannelEQ> eq) {
  publishHook(channelEQ_, std::move(eq), channelEQKeep_);
}

void TALVENVoiceMixer::setBinauralFold(std::shared_ptr<RenderBinauralFold> fold) {
  publishHook(binauralFold_, std::move(fold), binauralFoldKeep_);
}

void TALVENVoiceMixer::setLoudnessFeed(std::shared_ptr<RenderLoudnessFeed> feed) {
  publishHook(loudnessFeed_, std::move(feed), loudnessFeedKeep_);
}
