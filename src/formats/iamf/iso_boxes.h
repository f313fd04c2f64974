#pragma once
// ISO base media file boxes built in memory: big-endian fields appended to a
// byte vector, each box's size written when it closes. Plain C++; one thread.
#include "formats/render/riff.h"

#include <cstdint>
#include <string_view>

class TALVENBoxWriter {
 public:
  TALVENBytes bytes;

  void u8(uint64_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(uint64_t v) { field(v, 2); }
  void u32(uint64_t v) { field(v, 4); }
  void u64(uint64_t v) { field(v, 8); }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  // One byte at a time: GCC 12's -O3 misreads a four-byte range insert after
  // push_back as an overflow.
  void fourCC(std::string_view type) {
    for (size_t i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(type[i]));
  }
  void append(const uint8_t* data, size_t n) { bytes.insert(bytes.end(), data, data + n); }

  // Opens a box; its size is written by close(), given what open() returned.
  size_t open(std::string_view type) {
    const size_t at = bytes.size();
    u32(0);
    fourCC(type);
    return at;
  }
  size_t openFull(std::string_view type, uint8_t version, uint32_t flags) {
    const size_t at = open(type);
    u8(version);
    field(flags, 3);
    return at;
  }
  void close(size_t at) {
    const uint64_t size = bytes.size() - at;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
  }

  // The unit matrix of movie and track headers.
  void unitMatrix() {
    for (uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) u32(v);
  }

 private:
  void field(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};
