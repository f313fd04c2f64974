/*
 * Maps a live level to a colour role and a slider value to a stored focus.
 */
#include "inspector/level_rules.h"

#include <cmath>

const char* levelColorRole(float level) {
  if (level > 0.9f) return "warn";
  if (level > 0.6f) return "accent2";
  return "ok";
}

float trackFocusFromSlider(float value, float projectFocus) {
  return std::fabs(value - projectFocus) < 0.01f ? 0.0f : value;
}
