#pragma once
// How far B's audio lies from A's, for the null test. Offsets and lags are in
// samples (sample frames of the mono average), positive when B comes later.
// Pure; any thread.
#include <cstdint>
#include <span>
#include <vector>

struct TLVNullOffset {
  int64_t offset = 0;  // frames, positive when B comes later
  float corr = 0;
  bool operator==(const TLVNullOffset&) const = default;
};
// Where B's audio lies against A's: a coarse search on 10 ms peak envelopes
// over ±500 blocks, then a search sample by sample (±4,096) around it on the
// loudest stretch of A (at most 2 s). Interleaved samples of both, their
// common channel count, A's rate.
TLVNullOffset findNullTestOffset(std::span<const float> a, std::span<const float> b, int channels, double rate);

// The largest absolute value of each block of blockLength samples; a shorter
// last block counts (⌈size / blockLength⌉ values).
std::vector<float> blockPeakEnvelope(std::span<const float> mono, int64_t blockLength);
