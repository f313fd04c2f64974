#pragma once
// The lift's per-block signal chain: a mono or stereo block becomes the
// twelve ring signals of the lift's slots. Left, right, mid, side and negated
// side are derived and trimmed, an LFE is low-passed off the trimmed mid (4th-
// order Linkwitz-Riley), the centre level is set, a block limiter holds every
// signal under the ceiling, and the spread signals fade out while the lift is
// paused. Capture thread; allocates nothing. Linear gains, frames at 48 kHz.
#include "engine/crossover.h"

#include <cstdint>

inline constexpr int64_t kLiftScratchFrames = 8192;
inline constexpr int kLiftScratchBuffers = 8;
inline constexpr float kLiftLimCeiling = 0.891f;  // about −1 dBFS

// What the main thread set, read once per block.
struct TALVENLiftSettings {
  float trimLin = 1;
  float centerLin = 1;
  float lfeLin = 1;
  bool bypass = false;
};

// State carried from block to block; reset at every start.
struct TALVENLiftChain {
  TALVENLR4 lfeLP;
  // A high-pass for L and R blended in by hpMix. The blend only ever moves
  // towards 0 and starts there, so the lift keeps L and R full range.
  TALVENBiquad hpL, hpR;
  float hpMix = 0;
  float limGain = 1;
  float spreadGain = 1;

  // Filters designed for the rate (LFE at lfe_hz, high-pass at hp_hz), state cleared.
  void reset(float lfe_hz, float hp_hz, float rate_hz);
};

// Runs the chain on n (1 … 8,192) frames of left and right (the same buffer
// for a mono source) into the eight scratch buffers:
//   s0 L, s1 R (trimmed, limited), s2 mid, s3 side, s4 negated side (trimmed,
//   limited, spread gain; the mid at the centre level), s5 LFE (limited,
//   spread gain), s6 L and s7 R times the spread gain.
// Returns whether the limiter engaged in this block.
bool runLiftChain(TALVENLiftChain& chain, const TALVENLiftSettings& settings, const float* left,
                  const float* right, int64_t n, float* const* s) noexcept;
