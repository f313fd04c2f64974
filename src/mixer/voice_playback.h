#pragma once
// What a voice plays and how: its content (mono samples in memory, or a stream
// ring with the two cells of its valid window), where the content sits on the
// timeline, its trims and fades. An object holds one, a start command carries
// it to the voice, and every block copies it into the voice's job. Frames at
// the mixer's rate; plain data, copied whole.
#include "core/shared_routines.h"

#include <atomic>
#include <cstdint>

struct TALVENVoicePlayback {
  const float* samples = nullptr;  // mono in-memory content
  int64_t frameCount = 0;
  int64_t offsetFrames = 0;        // timeline frame of the first (trimmed) sample
  int64_t trimStartFrames = 0;
  int64_t trimEndFrames = 0;       // 0 (or beyond frameCount): up to the last frame
  int64_t fadeInFrames = 0;
  int64_t fadeOutFrames = 0;
  TALVENFadeCurve fadeInCurve = TALVENFadeCurve::linear;
  TALVENFadeCurve fadeOutCurve = TALVENFadeCurve::linear;
  bool loop = false;
  const float* streamRing = nullptr;  // mono stream ring (disk or package streamer)
  int64_t streamRingFrames = 0;
  const std::atomic<int64_t>* streamVF = nullptr;  // valid-from cell of the ring
  const std::atomic<int64_t>* streamVT = nullptr;  // valid-to cell of the ring
};
