#pragma once
// A second-order IIR section in direct form I with coefficients normalised to
// a0 = 1, and its designs after the RBJ Audio EQ Cookbook. Plain value types;
// process() is real-time safe, the designs may run on any thread.
#include <array>

struct TALVENBiquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // coefficients
  float x1 = 0, x2 = 0;                          // last two inputs
  float y1 = 0, y2 = 0;                          // last two outputs

  float process(float x) noexcept {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  void clearState() noexcept { x1 = x2 = y1 = y2 = 0; }
};

// 2π to the precision the designs and their response curves have always used.
inline constexpr double biquadTwoPi = 6.283185;

// (b0, b1, b2, a1, a2), normalised to a0 = 1.
using TALVENBiquadCoefficients = std::array<float, 5>;

enum class TALVENBiquadShape { lowpass, highpass, notch, peak, lowshelf, highshelf, passThrough };

// The cookbook design of a shape at `freq_hz` for `sampleRate_hz` with quality `q`
// and, for peak and shelves, `gain_db`. Nothing is clamped here: callers bound the
// frequency and q as their users expect.
TALVENBiquadCoefficients designBiquad(TALVENBiquadShape shape, float freq_hz, float q, float gain_db,
                                      float sampleRate_hz);

// Loads the coefficients into a section; its state is left alone.
void setCoefficients(TALVENBiquad& section, const TALVENBiquadCoefficients& c) noexcept;
