#pragma once
// The Opus blob of a streamable package slice: one mono Opus stream in 20 ms
// frames behind an 8-byte head (skip = lookahead + pre-roll, then the sample
// count), each packet preceded by its 16-bit length. Every call makes and
// destroys its own codec handle, so calls may run on several threads at once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Encodes the pre-roll followed by the segment's samples; nothing (with a log
// line for a refused rate or a codec failure) when no blob can be made.
std::optional<std::vector<uint8_t>> encodeOpusBlob(std::span<const float> samples,
                                                   std::span<const float> preRoll, int kbps,
                                                   double sampleRate);

// Decodes the blob of `length` bytes at `offset` in `data` back to the segment's
// samples (fewer when the stream ends early); nothing when the blob is malformed,
// the rate is not an Opus rate or no more than the skipped samples decode.
std::optional<std::vector<float>> decodeOpusBlob(std::span<const uint8_t> data, size_t offset, size_t length,
                                                 double sampleRate);

// Little-endian reads; the caller guarantees the bytes exist.
inline uint32_t readUInt32LE(std::span<const uint8_t> data, size_t offset) {
  return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
         uint32_t(data[offset + 3]) << 24;
}
inline uint16_t readUInt16LE(std::span<const uint8_t> data, size_t offset) {
  return uint16_t(data[offset] | data[offset + 1] << 8);
}
