#pragma once
// 64-bit FNV-1a (Fowler/Noll/Vo), fed byte by byte: the audio hash of the
// measuring pass. A plain value; any thread.
#include <cstdint>
#include <span>

struct FNV1a64 {
  static constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
  static constexpr uint64_t kPrime = 0x100000001b3ULL;
  uint64_t value = kOffsetBasis;

  constexpr void add(uint8_t byte) { value = (value ^ byte) * kPrime; }
  constexpr void add(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) add(byte);
  }
};
