#pragma once
// Fourth-order Linkwitz-Riley low-pass or high-pass: two identical Butterworth
// sections in series. A low-pass and a high-pass at the same frequency sum to an
// all-pass (flat magnitude), which makes them a crossover pair. Value type;
// process() is real-time safe. The sections compute in double: corners down to
// 20 Hz put their poles so near z = 1 that single-precision coefficients and
// state shift a band's level by up to 0.03 dB.
#include "engine/biquad.h"

struct TALVENLR4 {
  TALVENBiquadSection<double> s1, s2;

  static TALVENLR4 lowpass(float freq_hz, float sampleRate_hz);
  static TALVENLR4 highpass(float freq_hz, float sampleRate_hz);

  float process(float x) noexcept { return static_cast<float>(s2.process(s1.process(x))); }
  void clearState() noexcept {
    s1.clearState();
    s2.clearState();
  }
  bool stateFinite() const noexcept { return s1.stateFinite() && s2.stateFinite(); }
};
