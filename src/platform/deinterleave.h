#pragma once
// Interleaved float frames split into one plane per channel, as fast as a copy:
// eight channels at a time, eight frames at a time, through a register transpose,
// so that every load and store is a whole vector and the planes are written in
// order. Any thread; allocates nothing.
#include <cstdint>

// in holds frames × count samples, frame after frame; planes[c] + at receives
// channel c's frames.
void deinterleaveFrames(const float* in, int count, int64_t frames, float* const* planes, int64_t at) noexcept;
