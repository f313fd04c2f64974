#include "core/package_metadata.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr std::array<TALVENMetaField, 33> kFields{{
    {"title", "work", "text", false},
    {"version", "work", "text", true},
    {"album", "work", "text", false},
    {"albumartist", "work", "list", true},
    {"track", "work", "number", true},
    {"tracktotal", "work", "number", true},
    {"disc", "work", "number", true},
    {"disctotal", "work", "number", true},
    {"date", "work", "year", false},
    {"artist", "people", "list", false},
    {"composer", "people", "list", true},
    {"lyricist", "people", "list", true},
    {"conductor", "people", "list", true},
    {"performer", "people", "list", true},
    {"remixer", "people", "list", true},
    {"producer", "people", "list", true},
    {"genre", "class", "list", false},
    {"style", "class", "list", true},
    {"mood", "class", "list", true},
    {"bpm", "class", "number", false},
    {"key", "class", "key", true},
    {"language", "class", "text", true},
    {"copyright", "rights", "text", true},
    {"label", "rights", "text", true},
    {"publisher", "rights", "text", true},
    {"isrc", "rights", "text", true},
    {"barcode", "rights", "text", true},
    {"url", "rights", "text", true},
    {"sort_artist", "sort", "text", true},
    {"sort_album", "sort", "text", true},
    {"sort_albumartist", "sort", "text", true},
    {"comment", "work", "text", false},
    {"notes", "work", "text", true},
}};

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point of a UTF-8 sequence of n bytes; texts here come from valid
// JSON or Qt, so the sequence is well formed.
char32_t decode(std::string_view s, size_t at, size_t n) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[at + i]); };
  switch (n) {
    case 1: return b(0);
    case 2: return (char32_t(b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return (char32_t(b(0) & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return (char32_t(b(0) & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

// A decimal whole number: an optional sign, then digits only, within 64 bits.
std::optional<int64_t> parseWholeNumber(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

nlohmann::json listOrText(std::string_view trimmed) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= trimmed.size();) {
    const size_t end = std::min(trimmed.find(';', start), trimmed.size());
    const std::string_view part = trimUnicodeSpace(trimmed.substr(start, end - start));
    if (!part.empty()) parts.emplace_back(part);
    start = end + 1;
  }
  if (parts.size() >= 2) return parts;
  return std::string(trimmed);
}

}  // namespace

std::span<const TALVENMetaField> talvenMetaFields() { return kFields; }

const TALVENMetaField* talvenMetaField(std::string_view key) {
  for (const TALVENMetaField& field : kFields)
    if (field.key == key) return &field;
  return nullptr;
}

std::string_view trimUnicodeSpace(std::string_view text) {
  while (!text.empty()) {
    const size_t n = std::min(sequenceLength(static_cast<unsigned char>(text.front())), text.size());
    if (!isUnicodeSpace(decode(text, 0, n))) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!isUnicodeSpace(decode(text, start, text.size() - start))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

nlohmann::json metaToManifest(const std::map<std::string, std::string>& meta) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : meta) {
    const std::string_view trimmed = trimUnicodeSpace(value);
    if (trimmed.empty()) continue;
    const TALVENMetaField* field = talvenMetaField(key);
    if (field == nullptr) {
      if (key.starts_with("x_")) out[key] = std::string(trimmed);
    } else if (field->kind == "number") {
      if (const auto number = parseWholeNumber(trimmed)) out[key] = *number;
    } else if (field->kind == "list") {
      out[key] = listOrText(trimmed);
    } else {
      out[key] = std::string(trimmed);
    }
  }
  return out;
}

std::map<std::string, std::string> metaFromManifest(const nlohmann::json& meta) {
  std::map<std::string, std::string> out;
  if (!meta.is_object()) return out;
  for (const auto& [key, value] : meta.items()) {
    if (value.is_string()) {
      out[key] = value.get<std::string>();
    } else if (value.is_array()) {
      std::string joined;
      bool allTexts = true;
      for (const auto& item : value) {
        if (!item.is_string()) {
          allTexts = false;
          break;
        }
        const auto& text = item.get_ref<const std::string&>();
        if (text.empty()) continue;
        if (!joined.empty()) joined += "; ";
        joined += text;
      }
      if (allTexts) out[key] = joined;
    } else if (value.is_number_integer()) {
      out[key] = value.is_number_unsigned() ? std::to_string(value.get<uint64_t>()) : std::to_string(value.get<int64_t>());
    } else if (value.is_number_float()) {
      // The whole part, cut towards zero; a value beyond 64 bits has no sensible text and is skipped.
      const double whole = std::trunc(value.get<double>());
      if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)
        out[key] = std::to_string(static_cast<int64_t>(whole));
    }
  }
  return out;
}
