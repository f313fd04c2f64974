/*
 * Turns floating-point times, beats and tempos into whole counts along one path that clamps first
 * and then cuts.
 */
#include "react/sample_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

int64_t saturatingWhole(double value) noexcept {
  // NaN has to go first: clamp would let it through to the cast.
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::trunc(std::clamp(value, 0.0, saturatedCount)));
}

int64_t samplesOfMillis(double milliseconds, double sampleRate) noexcept {
  return saturatingWhole(milliseconds / 1000 * sampleRate);
}

int64_t samplesOfSeconds(double seconds, double sampleRate) noexcept { return saturatingWhole(seconds * sampleRate); }

int64_t samplesOfBeats(double beats, double bpm, double sampleRate) noexcept {
  if (!(bpm > 0)) return 0;
  // At 48,000 samples per second, 2 beats at 120 bpm give 48,000 samples.
  return saturatingWhole(beats * 60 / bpm * sampleRate);
}

int64_t wholeMillis(double milliseconds) noexcept { return saturatingWhole(milliseconds); }

int64_t beatIndexOf(int64_t sample, double bpm, double sampleRate) noexcept {
  if (!(bpm > 0) || !(sampleRate > 0)) return 0;
  // At 120 bpm and 48,000 a beat is 24,000 samples, so sample 60,000 lies at 2.5, in beat 2.
  return saturatingWhole(static_cast<double>(sample) / (60 / bpm * sampleRate));
}

float narrowedFloat(double value) noexcept {
  constexpr float largest = std::numeric_limits<float>::max();
  if (!(value <= largest)) return std::isnan(value) ? 0.0f : largest;
  if (value < -largest) return -largest;
  return static_cast<float>(value);
}
