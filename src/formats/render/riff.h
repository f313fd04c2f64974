#pragma once
// Little-endian fields and RIFF chunks shared by every file writer of the
// interchange formats, and the close that reports a late write error. Plain
// functions; any thread.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

using TALVENBytes = std::vector<uint8_t>;

// The value's bytes, least significant first.
std::array<uint8_t, 2> le16(uint16_t value);
std::array<uint8_t, 4> le32(uint32_t value);
std::array<uint8_t, 8> le64(uint64_t value);

// The signed 24-bit little-endian sample at `bytes`.
inline int32_t readLE24(const uint8_t* bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) << 8 | static_cast<uint32_t>(bytes[1]) << 16 |
                              static_cast<uint32_t>(bytes[2]) << 24) >> 8;
}

// Appends bytes (a field from le16/le32/le64, a chunk, text) to a buffer.
void appendBytes(TALVENBytes& out, std::span<const uint8_t> bytes);
void appendText(TALVENBytes& out, std::string_view text);

// A chunk: the id's four bytes, le32 of the payload length, the payload, and a
// zero pad byte after an odd payload (never counted in the size field).
TALVENBytes riffChunk(std::string_view id, std::span<const uint8_t> payload);

// The 48-byte "fmt " chunk of 24-bit WAVE_FORMAT_EXTENSIBLE PCM: byte rate
// 3·channels·rate, block align 3·channels, 24 valid bits, no speaker mask, the
// PCM sub-format GUID. Channels at most kMaxWave24Channels.
TALVENBytes wavFmtChunk(int channels, int sampleRate);

// The most channels a 24-bit fmt chunk can state (its block align is 16 bits).
inline constexpr int kMaxWave24Channels = 21845;

// Closes a descriptor; the error of a failed close (a late write error on some
// file systems), or no error.
std::error_code closeFileHandle(int fd);
