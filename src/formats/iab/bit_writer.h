#pragma once
// A most-significant-bit-first bit packer for the immersive audio bitstream
// (SMPTE ST 2098-2), with its Plex variable-width integers. Each element
// builder owns one writer; any thread.
#include "formats/render/riff.h"

#include <array>
#include <cstdint>
#include <span>

class TALVENBitWriter {
 public:
  // Appends the low `bits` bits of value, most significant first; nothing for
  // bits ≤ 0.
  void write(uint64_t value, int bits);
  // Plex(n) coding (n = 4 or 8): the value in n bits when below 2^n − 1, else n
  // one-bits and the value in Plex(2n); widths stop at 32.
  void writePlex(uint64_t value, int width);
  // Zero bits up to the next byte boundary; none when already there.
  void alignToByte();
  // Whole bytes: straight into the buffer on a byte boundary, else bit by bit.
  void writeBytes(std::span<const uint8_t> bytes);

  // The completed bytes (call after the last alignment).
  const TALVENBytes& data() const { return data_; }
  TALVENBytes take() { return std::move(data_); }

 private:
  TALVENBytes data_;
  uint32_t acc_ = 0;  // bits received but not yet emitted, right-aligned
  int pending_ = 0;   // bits held in acc_: 0 to 7 between calls
};

// The value's bytes, most significant first.
std::array<uint8_t, 4> be32(uint32_t value);
