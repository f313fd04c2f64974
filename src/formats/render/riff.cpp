/*
 * Builds RIFF chunks in memory, field by field. wavFmtChunk() collects its fields in a payload and
 * passes it to riffChunk(), which adds id, size and padding.
 */
#include "formats/render/riff.h"

#include <cerrno>
#include <unistd.h>

namespace {

template <size_t N>
std::array<uint8_t, N> littleEndian(uint64_t value) {
  std::array<uint8_t, N> out{};
  // Shifts make the result independent of the machine's byte order: 0xFFFE becomes FE FF.
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  return out;
}

// KSDATAFORMAT_SUBTYPE_PCM, 00000001-0000-0010-8000-00AA00389B71, as stored.
constexpr std::array<uint8_t, 16> kPCMSubFormat{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

std::array<uint8_t, 2> le16(uint16_t value) { return littleEndian<2>(value); }
std::array<uint8_t, 4> le32(uint32_t value) { return littleEndian<4>(value); }
std::array<uint8_t, 8> le64(uint64_t value) { return littleEndian<8>(value); }

void appendBytes(TALVENBytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void appendText(TALVENBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

TALVENBytes riffChunk(std::string_view id, std::span<const uint8_t> payload) {
  TALVENBytes chunk;
  chunk.reserve(8 + payload.size() + 1);
  // A shorter id is not filled up and would shift the size field, hence the space in "fmt ".
  appendText(chunk, id.substr(0, 4));
  appendBytes(chunk, le32(static_cast<uint32_t>(payload.size())));
  appendBytes(chunk, payload);
  // RIFF chunks start at even offsets, so an odd payload needs this byte for the next chunk to be
  // found.
  if (payload.size() & 1) chunk.push_back(0);
  return chunk;
}

TALVENBytes wavFmtChunk(int channels, int sampleRate) {
  const auto count = static_cast<uint32_t>(channels);
  const auto rate = static_cast<uint32_t>(sampleRate);
  TALVENBytes payload;
  // 16 bytes of basic fields, 2 for the extension's size and its 22 bytes make 40; riffChunk()
  // adds 8.
  payload.reserve(40);
  appendBytes(payload, le16(0xFFFE));  // WAVE_FORMAT_EXTENSIBLE
  appendBytes(payload, le16(static_cast<uint16_t>(count)));
  appendBytes(payload, le32(rate));
  // Three bytes a sample: 2 channels at 48000 give 288000 bytes a second and a block align of 6.
  appendBytes(payload, le32(3 * count * rate));
  appendBytes(payload, le16(static_cast<uint16_t>(3 * count)));
  appendBytes(payload, le16(24));
  appendBytes(payload, le16(22));  // size of the extension below
  appendBytes(payload, le16(24));  // valid bits
  appendBytes(payload, le32(0));   // no speaker positions declared
  appendBytes(payload, kPCMSubFormat);
  return riffChunk("fmt ", payload);
}

std::error_code closeFileHandle(int fd) {
  if (::close(fd) == 0) return {};
  // errno is read before any other call can change it.
  return std::error_code(errno, std::generic_category());
}
