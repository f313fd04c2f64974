// Voice allocation and audibility: which objects hold one of the voices.
#include "core/log.h"
#include "mixer/voice_mixer.h"
#include "platform/dispatch.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

void TALVENVoiceMixer::updateAudibility() {
  const int32_t limit = std::min(nextObjectId_, mixerSlotCount);
  bool anySolo = false;
  for (int32_t i = 0; i < limit; ++i)
    if (objects_[i].used && objects_[i].solo) anySolo = true;
  for (int32_t i = 0; i < limit; ++i) {
    SoundObject& o = objects_[i];
    if (o.used) o.wantAudible = o.enabled && !o.muted && (!anySolo || o.solo);
  }
  reallocVoices();
}

void TALVENVoiceMixer::reallocVoices() {
  struct Candidate {
    int32_t slot;
    float priority;
  };
  std::vector<Candidate> candidates;
  int64_t notYetDue = 0;
  const int64_t playhead = masterPlayhead.load(std::memory_order_relaxed);
  const int32_t limit = std::min(nextObjectId_, mixerSlotCount);
  for (int32_t i = 0; i < limit; ++i) {
    SoundObject& o = objects_[i];
    if (!o.used || !o.wantAudible) continue;
    // A ring that does not reach the playhead yet gets no voice; a later pass retries.
    const TALVENVoicePlayback& p = o.playback;
    if (p.streamVT != nullptr && p.streamRingFrames > 0 && p.streamVT->load(std::memory_order_acquire) > 0) {
      const int64_t from = p.streamVF ? p.streamVF->load(std::memory_order_acquire) : 0;
      if (playhead < from) {
        ++notYetDue;
        continue;
      }
    }
    o.priority = o.gain / (std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) + 0.5f);
    candidates.push_back({i, o.priority});
  }

  const std::string summary =
      std::to_string(candidates.size()) + "/0/" + std::to_string(notYetDue);
  if (summary != lastReallocSummary_) {
    lastReallocSummary_ = summary;
    talvenLog(TALVENLogLevel::info, "  realloc: " + std::to_string(candidates.size()) +
                                        " Kandidaten, geparkt: 0x leerer Ring, " +
                                        std::to_string(notYetDue) + "x noch nicht dran");
  }

  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.priority > b.priority; });
  const size_t keptCount = std::min<size_t>(candidates.size(), mixerSlotCount);
  std::vector<bool> kept(static_cast<size_t>(mixerSlotCount), false);
  for (size_t i = 0; i < keptCount; ++i) kept[static_cast<size_t>(candidates[i].slot)] = true;

  int64_t parked = 0;
  for (int32_t i = 0; i < limit; ++i) {
    const SoundObject& o = objects_[i];
    if (o.used && validMixerSlot(o.voice) && !kept[static_cast<size_t>(i)]) {
      parkVoice(i);
      ++parked;
    }
  }
  int64_t assigned = 0;
  for (size_t i = 0; i < keptCount; ++i) {
    if (validMixerSlot(objects_[candidates[i].slot].voice)) continue;
    assignVoice(candidates[i].slot);
    ++assigned;
  }
  if (parked > 0 || assigned > 0)
    talvenLog(TALVENLogLevel::info,
              "  VOICE-MOVE: " + std::to_string(parked) + "x geparkt, " +
                  std::to_string(assigned) + "x neu zugeteilt (budget=" +
                  std::to_string(mixerSlotCount) + ", cand=" + std::to_string(candidates.size()) +
                  ")");
}

void TALVENVoiceMixer::requestRealloc() {
  std::weak_ptr<bool> alive = alive_;
  dispatchMain([this, alive] {
    const auto living = alive.lock();
    if (!living || !*living || reallocQueued) return;
    reallocQueued = true;
    QTimer::singleShot(std::chrono::milliseconds(100), QCoreApplication::instance(), [this, alive] {
      const auto stillLiving = alive.lock();
      if (!stillLiving || !*stillLiving) return;
      reallocQueued = false;
      reallocVoices();
    });
  });
}

void TALVENVoiceMixer::parkVoice(int64_t objectSlot) {
  if (!validMixerSlot(objectSlot)) return;
  SoundObject& o = objects_[objectSlot];
  if (!validMixerSlot(o.voice)) return;
  o.savedPlayhead = voices_[o.voice].playhead.load(std::memory_order_relaxed);
  stopVoice(o.voice);
  voiceOwner_[o.voice] = -1;
  freeVoiceHint_ = std::min(freeVoiceHint_, o.voice);
  o.voice = -1;
}

void TALVENVoiceMixer::assignVoice(int64_t objectSlot) {
  if (!validMixerSlot(objectSlot)) return;
  SoundObject& o = objects_[objectSlot];
  if (validMixerSlot(o.voice) && voiceOwner_[o.voice] == objectSlot) return;
  // The lowest free voice; every slot below the hint is known to be owned.
  int32_t voice = freeVoiceHint_;
  while (voice < mixerSlotCount && voiceOwner_[voice] != -1) ++voice;
  freeVoiceHint_ = voice;
  if (voice >= mixerSlotCount) return;
  if (o.playback.samples == nullptr && o.playback.streamRing == nullptr) return;
  voiceOwner_[voice] = static_cast<int32_t>(objectSlot);
  o.voice = voice;
  // The slot starts clean: no propagation delay or Doppler ramp of the previous
  // owner; the snap below gives it the new owner's and its own panning inputs.
  Voice& v = voices_[voice];
  v.delayFrames.store(0, std::memory_order_relaxed);
  v.doppler.store(false, std::memory_order_relaxed);
  computeVoiceGains(voice, true, o.x, o.y, o.z);
  Command c;
  c.kind = startVoice;
  c.slot = voice;
  c.startPlayhead = std::min(std::max<int64_t>(o.playback.frameCount, 0), o.savedPlayhead);
  c.playback = o.playback;
  append(c);
}
