#pragma once
// A second-order IIR section in direct form I with coefficients normalised to
// a0 = 1, and its designs after the RBJ Audio EQ Cookbook. Plain value types;
// process() is real-time safe, the designs may run on any thread.
#include <array>
#include <cmath>

// A section computing in `Real`: float for the mixer's equalisers, double where
// poles lie so close to z = 1 that single-precision coefficients and state move
// the response (a 20 Hz corner at 44.1 kHz by a few hundredths of a dB).
template <typename Real>
struct TALVENBiquadSection {
  Real b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // coefficients
  Real x1 = 0, x2 = 0;                          // last two inputs
  Real y1 = 0, y2 = 0;                          // last two outputs

  Real process(Real x) noexcept {
    const Real y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  void clearState() noexcept { x1 = x2 = y1 = y2 = 0; }
  // False once a non-finite input or an overflow reached the state: it then
  // stays NaN for every later sample until cleared.
  bool stateFinite() const noexcept {
    return std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2);
  }
};

using TALVENBiquad = TALVENBiquadSection<float>;

// 2π to the precision the designs and their response curves have always used.
inline constexpr double biquadTwoPi = 6.283185;

// (b0, b1, b2, a1, a2), normalised to a0 = 1.
using TALVENBiquadCoefficients = std::array<float, 5>;
using TALVENBiquadCoefficientsDouble = std::array<double, 5>;

enum class TALVENBiquadShape { lowpass, highpass, notch, peak, lowshelf, highshelf, passThrough };

// The cookbook design of a shape at `freq_hz` for `sampleRate_hz` with quality `q`
// and, for peak and shelves, `gain_db`. Nothing is clamped here: callers bound the
// frequency and q as their users expect.
TALVENBiquadCoefficients designBiquad(TALVENBiquadShape shape, float freq_hz, float q, float gain_db,
                                      float sampleRate_hz);
// The same design before its rounding to single precision.
TALVENBiquadCoefficientsDouble designBiquadDouble(TALVENBiquadShape shape, double freq_hz, double q, double gain_db,
                                                  double sampleRate_hz);

// Loads the coefficients into a section; its state is left alone.
template <typename Real>
void setCoefficients(TALVENBiquadSection<Real>& section, const std::array<Real, 5>& c) noexcept {
  section.b0 = c[0];
  section.b1 = c[1];
  section.b2 = c[2];
  section.a1 = c[3];
  section.a2 = c[4];
}
