#pragma once
// The media player's peak tap over one rendered block: the largest absolute
// sample (linear, 1.0 = full scale) of the left and right channel, read from
// the block's buffers as an audio buffer list holds them. Render thread;
// allocates nothing, takes no lock.
#include <cstddef>
#include <span>

// One buffer of a block: 32-bit float samples, `bytes` long, holding
// `channels` interleaved channels (1 for a plane of a planar block).
struct AVPeakBuffer {
  const float* data = nullptr;
  size_t bytes = 0;
  int channels = 1;
};

// Two or more buffers: left from buffer 0, right from buffer 1. One buffer of
// two or more channels: consecutive pairs, a trailing unpaired sample ignored,
// under 8 bytes 0 for both. One mono buffer: the same value for both. A buffer
// without data counts 0. No buffer: false, and left and right keep their values.
bool avPeakLevelsOf(std::span<const AVPeakBuffer> buffers, float& left, float& right) noexcept;
