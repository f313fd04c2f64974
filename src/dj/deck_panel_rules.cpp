/*
 * Turns raw deck values into the numbers and texts of the readouts.
 */
#include "dj/deck_panel_rules.h"

#include "core/number_text.h"

#include <cmath>

float djEffectiveTempo(float bpm, float tempo, const std::string& tempoRange) {
  // An unknown range counts as 8 %: 120 at tempo 0.5 gives 124.8.
  const float f = tempoRange == "50" ? 0.5f : tempoRange == "16" ? 0.16f : 0.08f;
  return bpm * (1.0f + f * tempo);
}

// The comparison is strict: 0.05 becomes 0, but 0.06 itself passes.
float djFilterSnap(float value) { return std::fabs(value) < kDJFilterOff ? 0.0f : value; }

std::string djFilterSide(float value) {
  if (std::fabs(value) < kDJFilterOff) return "";
  if (value < 0) return formatC("HP %.0f%%", static_cast<double>(-100.0f * value));
  return formatC("LP %.0f%%", static_cast<double>(100.0f * value));
}

std::string djPercentText(float amount) { return formatC("%.0f%%", static_cast<double>(amount * 100.0f)); }
