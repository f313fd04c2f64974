#pragma once
// Pink noise for the speaker test of the rig tools: a fixed-seed 64-bit linear
// congruential generator as the white source, shaped to −3 dB per octave by Paul
// Kellett's refined filter. The sequence is the same every time.
#include "core/shared_routines.h"

#include <cstdint>
#include <optional>

class TALVENPinkNoise {
 public:
  static constexpr uint64_t seed = 1511080133;

  // The next sample (about −32 dBFS RMS, peaks near −19 dBFS). Allocation-free.
  float next() noexcept;

 private:
  uint64_t state_ = seed;
  float b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
};

// A mono buffer at the rate holding seconds × sampleRate frames (truncated) of pink
// noise, or none when the rate is not a positive number or the frame count does
// not fit 32 bits.
std::optional<TALVENFloatBuffer> pinkNoiseBuffer(double seconds, double sampleRate);
