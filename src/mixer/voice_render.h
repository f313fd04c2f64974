#pragma once
// The per-voice arithmetic of a render block, shared by every path that mixes
// voices: the block-rate fade gain, reading one block of a voice (memory
// samples, stream ring or the Doppler fractional-delay read) and the ramped
// accumulation into output planes. Render thread (or pool workers): noexcept,
// no allocation, no locks.
#include "mixer/voice_job.h"

#include <cstdint>

// Fade curve codes: 0 linear, 1 square law, 2 square root, 3 smoothstep.
// end of the played range: min(frameCount, trimEnd) when trimEnd > 0, else frameCount.
inline int64_t voiceContentEnd(int64_t frameCount, int64_t trimEndFrames) noexcept {
  return trimEndFrames > 0 && trimEndFrames < frameCount ? trimEndFrames : frameCount;
}

// Fade gain of a voice for one block, evaluated once at the block's content
// position pos (timeline frame minus the voice's offset).
float voiceFadeGain(int64_t pos, const TALVENVoiceJob& job) noexcept;

// What one voice contributes to a block: a run of mono frames placed at
// destOffset frames into the block, and the block peak the meters use.
struct VoiceBlockRead {
  const float* frames = nullptr;
  int count = 0;
  int destOffset = 0;
  float peak = 0;
  bool mixed = false;  // the voice has content (ring or samples) and counts as mixed
};

// Reads block [P, P + frames) of a job. A memory voice reads content position
// P - offsetFrames + trimStartFrames + j for block frame j, within the trim
// window: a voice that starts inside the block starts at its exact frame, one
// that ends inside it stops at its exact frame. A Doppler voice reads that
// position minus the block's moving delay, between samples by a 12-tap
// windowed sinc (the taps reach 5 samples before the position and 6 after),
// into scratch (at least `frames` floats); samples outside the trim window
// count as silence.
// A stream voice plays only when the whole block lies in the ring's valid
// window: it is copied into scratch and played only when the window still
// holds it after the copy (the writer may have reset or moved the ring
// meanwhile); its peak is that of the frames up to the ring's end.
VoiceBlockRead readVoiceBlock(const TALVENVoiceJob& job, int64_t P, int frames,
                              float* scratch) noexcept;

// Adds the read frames into the output planes, scaled per channel k < channels
// by a gain that moves linearly from fade × job.gainFrom[k] (before the block)
// to fade × job.gainTo[k] over the first R = min(job.gainRampFrames,
// blockFrames) frames and stays there: block frame i < R gets
// from + (to − from) × (i + 1) / R. A channel whose gain stays at or below
// 0.0001 at both ends gets nothing. Returns the channels mixed.
int accumulateVoice(float* const* dst, int channels, int blockFrames, float fade, const TALVENVoiceJob& job,
                    const VoiceBlockRead& read) noexcept;

// One voice of a pair mixed together: its fade gain, job and read.
struct VoiceMix {
  float fade;
  const TALVENVoiceJob& job;
  const VoiceBlockRead& read;
};

// accumulateVoice of the first voice and then the second, with the same sums.
// Where both reads cover the whole block, the planes both voices reach are
// passed over once for the two.
void accumulateVoicePair(float* const* dst, int channels, int blockFrames, const VoiceMix& first,
                         const VoiceMix& second) noexcept;

// The soft clip of the output: dst[j] = tanh(gain × src[j]) to within 4e-7
// (dst may be src).
void softClip(const float* src, float* dst, int n, float gain) noexcept;

// Largest magnitude of x[0..n). NaN counts as larger than any number.
float peakMagnitude(const float* x, int n) noexcept;
