#pragma once
// Numbers as the system check's curves and reports keep them.
#include <cmath>

// `value` to `decimals` places, halves away from zero (0.05 → 0.1, −0.05 → −0.1).
inline double roundedHalfAway(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}
