#pragma once
// A most-significant-bit-first bit reader for the immersive audio bitstream
// (SMPTE ST 2098-2), with its Plex variable-width integers. It never reads
// past its bytes: a read beyond the end gives 0 and marks the reader failed,
// so a parser checks `ok()` once after a run of fields. Any thread.
#include <cstddef>
#include <cstdint>
#include <span>

class TALVENBitReader {
 public:
  explicit TALVENBitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The next `bits` bits (0 … 32), most significant first.
  uint32_t read(int bits);
  bool readFlag() { return read(1) != 0; }
  // Plex(n) (n = 4 or 8): n bits; all ones means the value follows in
  // Plex(2n), up to 32 bits, whose value stands as it is.
  uint32_t readPlex(int width);
  // Skips to the next byte boundary; nothing when already there.
  void alignToByte() { bit_ = (bit_ + 7) / 8 * 8; }
  // Skips whole bytes from a byte boundary; false (and failed) when fewer are left.
  bool skipBytes(uint64_t count);

  bool ok() const { return ok_; }
  // Whole bytes left after the next byte boundary.
  size_t bytesLeft() const;
  // The byte the reader stands at (call on a byte boundary).
  size_t bytePosition() const { return bit_ / 8; }

 private:
  std::span<const uint8_t> bytes_;
  size_t bit_ = 0;
  bool ok_ = true;
};
