/*
 * Keeps one cursor counted in bits over the span; the first request that does not fit moves it to
 * the end and clears a flag that stays cleared, so later reads give 0.
 */
#include "import/iab/bit_reader.h"

uint32_t TALVENBitReader::read(int bits) {
  if (!ok_ || bits <= 0) return 0;
  if (bit_ + static_cast<size_t>(bits) > bytes_.size() * 8) {
    ok_ = false;
    bit_ = bytes_.size() * 8;
    return 0;
  }
  uint64_t value = 0;
  for (int left = bits; left > 0;) {
    const size_t offset = bit_ % 8;
    const int take = static_cast<int>(8 - offset) < left ? static_cast<int>(8 - offset) : left;
    // With the cursor at bit 6 and 5 bits wanted, this pass takes the byte's low 2 bits and the
    // next pass the top 3 of the following byte.
    const unsigned byte = bytes_[bit_ / 8];
    const unsigned chunk = (byte >> (8 - offset - static_cast<size_t>(take))) & ((1u << take) - 1);
    value = (value << take) | chunk;
    bit_ += static_cast<size_t>(take);
    left -= take;
  }
  return static_cast<uint32_t>(value);
}

uint32_t TALVENBitReader::readPlex(int width) {
  uint32_t value = read(width);
  // At width 8, FF 01 2C reads 255, then 16 bits giving 300.
  while (ok_ && width < 32 && value == (uint32_t{1} << width) - 1) {
    width *= 2;
    value = read(width);
  }
  return value;
}

bool TALVENBitReader::skipBytes(uint64_t count) {
  alignToByte();
  if (!ok_ || count > bytesLeft()) {
    ok_ = false;
    bit_ = bytes_.size() * 8;
    return false;
  }
  bit_ += static_cast<size_t>(count) * 8;
  return true;
}

size_t TALVENBitReader::bytesLeft() const {
  const size_t at = (bit_ + 7) / 8;
  return at < bytes_.size() ? bytes_.size() - at : 0;
}
