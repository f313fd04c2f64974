#pragma once
// Float planes quantised and packed as the little-endian 16- or 24-bit PCM
// frames a WAVE file stores, in one pass: eight frames of a channel are
// quantised in one vector and mono and stereo frames are packed from
// registers, so a writer's packing costs less than its kernel write. Any
// thread; allocates nothing.
#include <cstddef>
#include <cstdint>

// Bytes the packing may write past the end of the frames (the last vector's
// store).
inline constexpr size_t kPCMPackSlack = 16;

// planes[c] + at holds channel c's frames; out receives frames × count ×
// bytes bytes (bytes 2 or 3), frame after frame, each sample the low bytes of
// quantizeUpTo24Bits(x, 8 × bytes, 2^(8 × bytes − 1)) >> (32 − 8 × bytes),
// least significant first, and needs kPCMPackSlack bytes beyond those.
void packPCMFrames(const float* const* planes, int count, int64_t at, int64_t frames, int bytes,
                   unsigned char* out) noexcept;
