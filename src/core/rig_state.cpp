/*
 * Changes the shared mute, dim and dim-level atomics, then calls applySpeakerMatrixHook so the
 * matrix follows. The store comes first because the hook works from the stored values.
 */
#include "core/rig_state.h"

namespace {

// Channel 1 maps to bit 0 and 64 to bit 63. Outside that range the empty mask makes the toggle's
// XOR change nothing.
uint64_t channelBit(int64_t channel) {
  return channel >= 1 && channel <= rigMaxChannels ? uint64_t{1} << (channel - 1) : 0;
}

}  // namespace

bool talvenToggleSpeakerMute(int64_t channel) {
  mutedSpeakers.fetch_xor(channelBit(channel), std::memory_order_relaxed);
  applySpeakerMatrixHook();
  return isSpeakerMuted(channel);
}

void talvenMuteAllSpeakers() {
  uint64_t mask = 0;
  for (const TALVENRigSpeaker& speaker : TALVEN_RIG_SPEAKERS) mask |= channelBit(speaker.channel);
  // Replaces the whole mask, so earlier mutes on channels without a speaker are dropped.
  mutedSpeakers.store(mask, std::memory_order_relaxed);
  applySpeakerMatrixHook();
}

void talvenUnmuteAllSpeakers() {
  mutedSpeakers.store(0, std::memory_order_relaxed);
  applySpeakerMatrixHook();
}

bool toggleOutputMute() {
  const bool muted = !outputMuted.load(std::memory_order_relaxed);
  outputMuted.store(muted, std::memory_order_relaxed);
  applySpeakerMatrixHook();
  return muted;
}

bool toggleOutputDim() {
  const bool dimmed = !outputDimmed.load(std::memory_order_relaxed);
  outputDimmed.store(dimmed, std::memory_order_relaxed);
  applySpeakerMatrixHook();
  return dimmed;
}

void setDimLevelDB(float level_db) {
  dimLevelDB.store(level_db, std::memory_order_relaxed);
  if (outputDimmed.load(std::memory_order_relaxed)) applySpeakerMatrixHook();
}
