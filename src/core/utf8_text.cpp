#include "core/utf8_text.h"

#include <cstddef>
#include <cstdint>

namespace {

// The length of the UTF-8 sequence at `at`; 0 when none begins there.
size_t sequenceLength(std::string_view text, size_t at) {
  const auto b = static_cast<uint8_t>(text[at]);
  size_t extra = 0;
  uint32_t code = 0;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0)
    extra = 1, code = b & 0x1F;
  else if ((b & 0xF0) == 0xE0)
    extra = 2, code = b & 0x0F;
  else if ((b & 0xF8) == 0xF0)
    extra = 3, code = b & 0x07;
  else
    return 0;
  if (at + extra >= text.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
  constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

bool isValidUTF8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // An axml chunk can be hundreds of MB of ASCII: pass those bytes without a call each.
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = sequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string escapedUTF8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = sequenceLength(bytes, i);
    if (length > 0) {
      text.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<uint8_t>(bytes[i++]);
    text += "\\x";
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}
