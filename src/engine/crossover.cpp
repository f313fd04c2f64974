#include "engine/crossover.h"

#include <numbers>

namespace {

// Butterworth: 2q = √2, so α = sin ω / √2.
constexpr double butterworthQ = std::numbers::sqrt2 / 2;

TALVENLR4 twoSections(TALVENBiquadShape shape, float freq_hz, float sampleRate_hz) {
  const TALVENBiquadCoefficientsDouble c = designBiquadDouble(shape, freq_hz, butterworthQ, 0, sampleRate_hz);
  TALVENLR4 filter;
  setCoefficients(filter.s1, c);
  setCoefficients(filter.s2, c);
  return filter;
}

}  // namespace

TALVENLR4 TALVENLR4::lowpass(float freq_hz, float sampleRate_hz) {
  return twoSections(TALVENBiquadShape::lowpass, freq_hz, sampleRate_hz);
}

TALVENLR4 TALVENLR4::highpass(float freq_hz, float sampleRate_hz) {
  return twoSections(TALVENBiquadShape::highpass, freq_hz, sampleRate_hz);
}
