#pragma once
// One voice's work for one render block, built by the render thread from the
// voice record at block start and read by whoever mixes the block (the render
// thread itself or the worker pool). Plain data; render side only.
#include <atomic>
#include <cstdint>

struct TALVENVoiceJob {
  int64_t voiceIndex = 0;       // voice slot
  int64_t base = 0;             // voice slot × 16: first gain of the voice's row
  const float* ring = nullptr;  // stream ring (mono), none for a memory voice
  int64_t ringFrames = 0;
  int64_t validFrom = 0;        // the ring's cells as read at job time (0 without a cell)
  int64_t validTo = 0;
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
  float peak = 0;
};
