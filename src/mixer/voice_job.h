#pragma once
// One voice's work for one render block, built by the render thread from the
// voice record at block start and read by whoever mixes the block (the render
// thread itself or the worker pool). Plain data; render side only.
#include "mixer/mixer_constants.h"
#include "mixer/voice_playback.h"

#include <array>
#include <cstdint>

struct TALVENVoiceJob {
  int64_t voiceIndex = 0;       // voice slot
  // The voice's playback, with two differences: offsetFrames includes the
  // whole-frame propagation delay, and streamRing is null unless both cells are
  // there (a ring is only usable together with them).
  TALVENVoicePlayback playback;
  // The ring's cells as read at job time (0 without a cell). The reader looks
  // at the cells again after it has copied the block out of the ring, and a
  // window that moved meanwhile makes the block silent.
  int64_t validFrom = 0;
  int64_t validTo = 0;
  double delayCur = 0;          // fractional delay (frames) at block start, Doppler voices
  double delayTgt = 0;          // ... and the value it reaches at the block end
  bool doppler = false;
  // Linear gain per output channel: the one applied at the end of the previous
  // block and the one to reach at the end of this block; mixing ramps between them.
  std::array<float, mixerChannelCount> gainFrom{};
  std::array<float, mixerChannelCount> gainTo{};
};
