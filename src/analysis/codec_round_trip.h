#pragma once
// Encode-and-decode round trips of the codec check, one per codec family. Each
// takes interleaved 32-bit float samples and gives back the decoded samples as
// the codec returns them (with its delay and padding, not aligned) and the
// encoded size in bytes; a failing step logs its own line and gives (nothing, 0).
// Background threads; no shared state.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct CodecRoundTripResult {
  std::optional<std::vector<float>> decoded;
  int64_t encodedBytes = 0;
};

// AAC-LC (or HE-AAC v2 when asked) in an M4A file made exclusively in the
// user's own temporary folder (talvenTempFolder), read back whole and removed;
// the size is the file's.
CodecRoundTripResult aacRoundTrip(std::span<const float> samples, int channels, int kbps, bool heAACv2,
                                  double sampleRate);

// Opus in 20 ms frames at an Opus rate; the size is the sum of the packet lengths.
CodecRoundTripResult opusRoundTrip(std::span<const float> samples, int channels, int kbps, double sampleRate);

// An Ogg Vorbis stream of 1 or 2 channels; nothing when it cannot be made.
std::optional<std::vector<uint8_t>> vorbisEncode(std::span<const float> samples, int channels, int kbps,
                                                 double sampleRate);

struct VorbisDecoded {
  std::vector<float> samples;  // interleaved
  int channels = 0;
  int sampleRate = 0;
};
// Decodes at most maxFrames frames of an Ogg Vorbis stream of 1 or 2 channels.
std::optional<VorbisDecoded> vorbisDecode(std::span<const uint8_t> ogg, int64_t maxFrames);
