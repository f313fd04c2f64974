#pragma once
// WAVE files byte by byte, for layouts no audio tool writes (foreign chunk ids,
// lying sizes, RF64 with metadata chunks). Header only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testenv {

// The value as `bytes` little-endian bytes.
inline std::string le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

struct WaveChunk {
  std::string id;
  std::string body;
  std::optional<uint32_t> statedSize;  // a size field other than the body's length
};

// A WAVE file of the form ("RIFF", "RF64", "BW64") from its chunks, each padded to
// an even length. RIFF states its size; the other forms state 0xFFFFFFFF.
inline std::string waveBytes(const std::string& form, const std::vector<WaveChunk>& chunks) {
  std::string body = "WAVE";
  for (const auto& chunk : chunks) {
    body += chunk.id + le(chunk.statedSize.value_or(static_cast<uint32_t>(chunk.body.size())), 4) + chunk.body;
    if (chunk.body.size() % 2) body.push_back('\0');
  }
  return form + le(form == "RIFF" ? body.size() : 0xFFFFFFFFu, 4) + body;
}

// The 16-byte body of a fmt chunk.
inline std::string fmtBody(int tag, int channels, uint32_t rate, int bits) {
  const int align = channels * bits / 8;
  return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(uint64_t{rate} * align, 4) + le(align, 2) + le(bits, 2);
}

// The body of a ds64 chunk (no table).
inline std::string ds64Body(uint64_t riffSize, uint64_t dataSize, uint64_t frames) {
  return le(riffSize, 8) + le(dataSize, 8) + le(frames, 8) + le(0, 4);
}

}  // namespace testenv
