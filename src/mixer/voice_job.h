#pragma once
// One voice's work for one render block, built by the render thread from the
// voice record at block start and read by whoever mixes the block (the render
// thread itself or the worker pool). Plain data; render side only.
#include "mixer/mixer_constants.h"

#include <array>
#include <atomic>
#include <cstdint>

struct TALVENVoiceJob {
  int64_t voiceIndex = 0;       // voice slot
  const float* ring = nullptr;  // stream ring (mono), none for a memory voice
  int64_t ringFrames = 0;
  int64_t validFrom = 0;        // the ring's cells as read at job time (0 without a cell)
  int64_t validTo = 0;
  // The cells themselves: the reader looks again after it has copied the block
  // out of the ring, and a window that moved meanwhile makes the block silent.
  const std::atomic<int64_t>* validFromCell = nullptr;
  const std::atomic<int64_t>* validToCell = nullptr;
  const float* samples = nullptr;  // mono samples of a memory voice
  int64_t frameCount = 0;
  int64_t offsetFrames = 0;     // timeline offset plus the whole-frame propagation delay
  int64_t trimStartFrames = 0;
  int64_t trimEndFrames = 0;    // below 1 or above frameCount means frameCount
  int64_t fadeInFrames = 0;
  int64_t fadeOutFrames = 0;
  int64_t fadeInCurve = 0;
  int64_t fadeOutCurve = 0;
  double delayCur = 0;          // fractional delay (frames) at block start, Doppler voices
  double delayTgt = 0;          // ... and the value it reaches at the block end
  bool doppler = false;
  // Linear gain per output channel: the one applied at the end of the previous
  // block and the one to reach at the end of this block; mixing ramps between them.
  std::array<float, mixerChannelCount> gainFrom{};
  std::array<float, mixerChannelCount> gainTo{};
};
