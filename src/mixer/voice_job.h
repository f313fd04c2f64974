#pragma once
// One voice's work for one render block, built by the render thread from the
// voice record at block start and read by whoever mixes the block (the render
// thread itself or the worker pool). Plain data; render side only.
#include "mixer/delay_track.h"
#include "mixer/mixer_constants.h"
#include "mixer/voice_playback.h"

#include <array>
#include <cstdint>

struct TALVENVoiceJob {
  int64_t voiceIndex = 0;       // voice slot
  // The voice's playback, with two differences: offsetFrames includes the
  // fixed propagation delay of a voice without Doppler, and streamRing is null unless both cells are
  // there (a ring is only usable together with them).
  TALVENVoicePlayback playback;
  // The ring's cells as read at job time (0 without a cell). The reader looks
  // at the cells again after it has copied the block out of the ring, and a
  // window that moved meanwhile makes the block silent.
  int64_t validFrom = 0;
  int64_t validTo = 0;
  // A Doppler voice reads through the moving delay of this block (frames).
  bool doppler = false;
  TALVENDelayBlock delay;
  // Linear gain per output channel: the one applied before the block, and the
  // one the ramp reaches after gainRampFrames frames and holds to the block's
  // end (gains ramp over the motion update interval, whatever the block size).
  std::array<float, mixerChannelCount> gainFrom{};
  std::array<float, mixerChannelCount> gainTo{};
  int gainRampFrames = 0;
};
