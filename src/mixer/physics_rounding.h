#pragma once
// Rounding of the values the physics and room readouts show.
#include <cmath>

// `value` rounded to `decimals` decimal places, halves away from zero.
inline double roundToDecimals(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}
