#include "core/shared_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

TALVENFadeCurve fadeCurveNamed(std::string_view name) noexcept {
  if (name == "exp") return TALVENFadeCurve::exp;
  if (name == "log") return TALVENFadeCurve::log;
  if (name == "scurve") return TALVENFadeCurve::scurve;
  return TALVENFadeCurve::linear;
}

float fadeCurveGain(TALVENFadeCurve curve, float x) noexcept {
  x = std::clamp(x, 0.0f, 1.0f);
  switch (curve) {
    case TALVENFadeCurve::exp: return x * x;
    case TALVENFadeCurve::log: return std::sqrt(x);
    case TALVENFadeCurve::scurve: return x * x * (3.0f - 2.0f * x);
    default: return x;
  }
}

std::string formatPaddedMinutesSeconds(double seconds) {
  // Outside ±2^63 the cut to a whole number is undefined; such times are caller errors.
  constexpr double kLimit = 9.2e18;
  const auto whole = std::isfinite(seconds) ? static_cast<int64_t>(std::clamp(seconds, -kLimit, kLimit)) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(whole / 60),
                static_cast<long long>(whole % 60));
  return text;
}

std::string formatMinutesSeconds(double seconds) {
  long long whole = 0;
  if (std::isfinite(seconds) && seconds > 0) {
    // 2^63 is the first double beyond the integer range.
    whole = seconds >= 9223372036854775808.0 ? std::numeric_limits<long long>::max() : static_cast<long long>(seconds);
  }
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

std::string formatClockMillis(double milliseconds) {
  // Beyond 2^63 ms the cut to a whole number is undefined; such times are caller errors.
  constexpr double kLimit = 9.2e18;
  const auto whole = std::isfinite(milliseconds) && milliseconds > 0
                         ? static_cast<long long>(std::min(milliseconds, kLimit))
                         : 0LL;
  const long long millis = whole % 1000, seconds = whole / 1000 % 60, minutes = whole / 60000 % 60,
                  hours = whole / 3600000;
  char text[64];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", hours, minutes, seconds, millis);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", minutes, seconds, millis);
  return text;
}

std::optional<TALVENFloatBuffer> monoBufferOfChannel(const TALVENFloatBuffer& source, int channel) {
  if (source.channels.empty() || channel < 0 || static_cast<size_t>(channel) >= source.channels.size() ||
      !(source.sampleRate > 0) || source.frameLength < 0)
    return std::nullopt;
  const std::vector<float>& samples = source.channels[static_cast<size_t>(channel)];
  const auto frames = static_cast<size_t>(source.frameLength);
  if (samples.size() < frames) return std::nullopt;
  TALVENFloatBuffer mono;
  mono.sampleRate = source.sampleRate;
  mono.frameLength = source.frameLength;
  mono.channels.emplace_back(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(frames));
  return mono;
}
