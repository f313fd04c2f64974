/*
 * Packs values of varying width into bytes: write() gathers bits in acc_ and moves each completed
 * byte to data_, and the other methods build on it.
 */
#include "formats/iab/bit_writer.h"

#include <algorithm>

void TALVENBitWriter::write(uint64_t value, int bits) {
  while (bits > 0) {
    // Takes what the current byte has room for: with 3 bits pending, a 10-bit value goes in as 5
    // bits that finish the byte and 5 that stay in acc_.
    const int take = std::min(8 - pending_, bits);
    bits -= take;
    const auto chunk = static_cast<uint32_t>((value >> bits) & ((1u << take) - 1));
    acc_ = (acc_ << take) | chunk;
    pending_ += take;
    if (pending_ == 8) {
      data_.push_back(static_cast<uint8_t>(acc_));
      acc_ = 0;
      pending_ = 0;
    }
  }
}

void TALVENBitWriter::writePlex(uint64_t value, int width) {
  // The widths go 4, 8, 16, 32; the largest value ever written (a frame's
  // byte length) stays far below 2^32 − 1, the code that would need 64 bits.
  while (width < 32 && value >= (uint64_t{1} << width) - 1) {
    // All ones is the escape code, so 15 in Plex(4) becomes 1111, then 00001111.
    write((uint64_t{1} << width) - 1, width);
    width *= 2;
  }
  write(value, width);
}

void TALVENBitWriter::alignToByte() {
  if (pending_ > 0) write(0, 8 - pending_);
}

void TALVENBitWriter::writeBytes(std::span<const uint8_t> bytes) {
  if (pending_ == 0) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return;
  }
  for (const uint8_t byte : bytes) write(byte, 8);
}

std::array<uint8_t, 4> be32(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value)};
}
