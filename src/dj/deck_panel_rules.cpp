#include "dj/deck_panel_rules.h"

#include "core/number_text.h"

#include <cmath>
#include <cstdint>
#include <limits>

std::string formatMinutesSeconds(double seconds) {
  int64_t whole = 0;
  if (std::isfinite(seconds) && seconds > 0) {
    // 2^63 is the first double beyond the integer range.
    whole = seconds >= 9223372036854775808.0 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(seconds);
  }
  return formatC("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

float djEffectiveTempo(float bpm, float tempo, const std::string& tempoRange) {
  const float f = tempoRange == "50" ? 0.5f : tempoRange == "16" ? 0.16f : 0.08f;
  return bpm * (1.0f + f * tempo);
}

float djFilterSnap(float value) { return std::fabs(value) < kDJFilterOff ? 0.0f : value; }

std::string djFilterSide(float value) {
  if (std::fabs(value) < kDJFilterOff) return "";
  if (value < 0) return formatC("HP %.0f%%", static_cast<double>(-100.0f * value));
  return formatC("LP %.0f%%", static_cast<double>(100.0f * value));
}

std::string djPercentText(float amount) { return formatC("%.0f%%", static_cast<double>(amount * 100.0f)); }
