#include "core/settings_mirrors.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// from_chars takes a leading "-" but no "+"; the settings accept both.
std::string_view dropPlus(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<int64_t> parseSettingInteger(std::string_view text) {
  text = dropPlus(text);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<uint32_t> parseSettingUInt32(std::string_view text) {
  const auto value = parseSettingInteger(text);
  if (!value || *value < 0 || *value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::optional<double> parseSettingReal(std::string_view text) {
  text = dropPlus(text);
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

float ballSizeScale(std::string_view text) {
  const auto n = parseSettingInteger(text);
  if (!n) return 1.0f;
  if (*n > 8) return 10.0f / 6.0f;
  if (*n < 0) return 1.0f / 6.0f;
  return static_cast<float>(*n + 1) / 6.0f;
}
