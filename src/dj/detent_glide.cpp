/*
 * Brings a value back to its detent in equal steps, one for each call of next, and works out where
 * the detent's marker stands.
 */
#include "dj/detent_glide.h"

#include <algorithm>
#include <cmath>

namespace {
// Closer than this, a return is already there.
constexpr float kDetentReached = 0.0001f;
}  // namespace

DetentGlide::Step DetentGlide::next() {
  running = running + direction * step;
  // Reaching or passing the detent returns the detent itself, so the last step cannot overshoot.
  if ((direction > 0 && running >= detent) || (direction < 0 && running <= detent)) return {detent, true};
  return {running, false};
}

DetentReturn startDetentReturn(bool snap, float value, float detent, float speed) {
  if (snap) return {detent, std::nullopt};
  // A speed of 0 or less would never arrive, so it jumps at once.
  if (std::fabs(detent - value) < kDetentReached || speed <= 0) return {detent, std::nullopt};
  const float perTick = speed / static_cast<float>(kDetentTicksPerSecond);
  return {std::nullopt, DetentGlide{value, detent, perTick, value < detent ? 1.0f : -1.0f}};
}

double detentFraction(float detent, ClosedRange<float> range) {
  const double span = static_cast<double>(range.upper) - range.lower;
  // An empty, reversed or NaN range gives the middle.
  if (!(span > 0)) return 0.5;
  return (static_cast<double>(detent) - range.lower) / span;
}

double detentMarkerX(double width, double fraction) {
  return std::max(width * fraction - kDetentMarkerWidth / 2, 0.0);
}
