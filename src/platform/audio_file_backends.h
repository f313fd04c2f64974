#pragma once
// The libraries behind AudioFileReader and AudioFileWriter (audio_file.h);
// private to the audio file layer.
#include "platform/audio_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audiofile {

// libsndfile: WAV, RF64, BW64, AIFF, CAF, FLAC, Ogg, MP3.
std::unique_ptr<AudioFileReader> openSndfileReader(const std::string& path, std::string* error);
// FFmpeg: MP4/M4A/MOV/M4V (AAC, ALAC, PCM), ADTS AAC, MP3, and codecs of
// WAV, AIFF and CAF files that libsndfile does not decode.
std::unique_ptr<AudioFileReader> openFfmpegReader(const std::string& path, std::string* error);

std::unique_ptr<AudioFileWriter> createSndfileWriter(const std::string& path, const AudioFileWriteSettings& settings,
                                                     std::string* error);
// FFmpeg: ALAC in an MP4 (.m4a) file, 16 or 24 bits.
std::unique_ptr<AudioFileWriter> createFfmpegAlacWriter(const std::string& path, const AudioFileWriteSettings& settings,
                                                        std::string* error);

// round(x · 2^(bits-1)), clipped to the depth, left-justified in 32 bits as
// the integer sample interfaces of both libraries expect; NaN becomes 0.
// scale is 2^(bits-1), low and high the depth's range (-scale, scale - 1).
inline int32_t quantize(float x, int bits, double scale, double low, double high) {
  double v = static_cast<double>(x) * scale;
  if (!(v == v)) v = 0;
  v = std::nearbyint(std::clamp(v, low, high));
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)) << (32 - bits));
}

// quantize for depths up to 24 bits, the same values in float arithmetic and
// without a library call, so that a loop of it vectorises: x · 2^(bits-1) is
// exact in float, the bounds are whole floats, and |v| + 2^23 − 2^23 rounds
// |v| ≤ 2^23 to the nearest integer, ties to even (in the default rounding
// mode, as nearbyint does), before the sign goes back on.
inline int32_t quantizeUpTo24Bits(float x, int bits, float scale) {
  float v = x * scale;
  if (!(v == v)) v = 0;
  v = std::clamp(v, -scale, scale - 1.0f);
  constexpr float kRoundingShift = 0x1p23f;
  v = std::copysign((std::fabs(v) + kRoundingShift) - kRoundingShift, v);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) << (32 - bits));
}

// The magnitude of a float as bits: at or above kNonFiniteBits exactly for
// ±Inf and NaN (every exponent bit set). Backends take the largest of these
// over samples still in the cache (or in the copy that stores them), as an
// integer maximum the compiler vectorises, and look for the culprit only when
// it is reached.
inline constexpr uint32_t kNonFiniteBits = 0x7F800000u;
inline uint32_t magnitudeBits(float x) noexcept { return std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu; }
inline uint32_t largestMagnitudeBits(const float* x, size_t n) noexcept {
  uint32_t top = 0;
  for (size_t i = 0; i < n; ++i) top = std::max(top, magnitudeBits(x[i]));
  return top;
}
// Index of the first non-finite of n samples; n when all are finite.
inline size_t firstNonFinite(const float* x, size_t n) noexcept {
  size_t i = 0;
  while (i < n && magnitudeBits(x[i]) < kNonFiniteBits) ++i;
  return i;
}

// Largest channel count either library is asked to handle.
constexpr int kMaxChannels = 1024;

}  // namespace audiofile
