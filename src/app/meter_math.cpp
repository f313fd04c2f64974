/*
 * Converts between linear amplitude and dB; the threshold comparisons keep zero, negative and
 * not-a-number values away from the logarithm.
 */
#include "app/meter_math.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kWindowDb = 60.0f;
constexpr float kSilentAmplitude = 1e-7f;
constexpr float kSilentGain = 1e-4f;
constexpr float kSilentDb = -60.0f;
}  // namespace

float windowFraction(float db) noexcept {
  // std::clamp would pass such a value through.
  if (std::isnan(db)) return 0;
  return std::clamp((db + kWindowDb) / kWindowDb, 0.0f, 1.0f);
}

float meterFraction(float amplitude) noexcept {
  return amplitude > kSilentAmplitude ? windowFraction(20.0f * std::log10(amplitude)) : 0.0f;
}

float gainToDb(float gain) noexcept { return gain > kSilentGain ? 20.0f * std::log10(gain) : kSilentDb; }

// The bottom mark means silence; the formula alone would give 0.001 at -60 dB.
float dbToGain(float db) noexcept { return db <= kSilentDb ? 0.0f : std::pow(10.0f, db / 20.0f); }
