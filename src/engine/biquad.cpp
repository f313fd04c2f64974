#include "engine/biquad.h"

#include <cmath>

TALVENBiquadCoefficients designBiquad(TALVENBiquadShape shape, float freq_hz, float q, float gain_db,
                                      float sampleRate_hz) {
  // Designed in double and rounded once, so that low corner frequencies keep
  // their accuracy in the single-precision coefficients.
  const TALVENBiquadCoefficientsDouble c = designBiquadDouble(shape, freq_hz, q, gain_db, sampleRate_hz);
  return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3]),
          static_cast<float>(c[4])};
}

TALVENBiquadCoefficientsDouble designBiquadDouble(TALVENBiquadShape shape, double freq_hz, double q, double gain_db,
                                                  double sampleRate_hz) {
  const double w = freq_hz * biquadTwoPi / sampleRate_hz;
  const double cs = std::cos(w), sn = std::sin(w);
  const double A = std::pow(10.0, gain_db / 40.0);
  const double alpha = sn / (2.0 * q);
  const double shelf = 2.0 * std::sqrt(A) * alpha;
  double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  switch (shape) {
    case TALVENBiquadShape::lowpass:
      b0 = b2 = (1 - cs) / 2, b1 = 1 - cs, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
      break;
    case TALVENBiquadShape::highpass:
      b0 = b2 = (1 + cs) / 2, b1 = -(1 + cs), a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
      break;
    case TALVENBiquadShape::notch:
      b0 = b2 = 1, b1 = -2 * cs, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
      break;
    case TALVENBiquadShape::peak:
      b0 = 1 + alpha * A, b1 = -2 * cs, b2 = 1 - alpha * A;
      a0 = 1 + alpha / A, a1 = -2 * cs, a2 = 1 - alpha / A;
      break;
    case TALVENBiquadShape::lowshelf:
      b0 = A * ((A + 1) - (A - 1) * cs + shelf);
      b1 = 2 * A * ((A - 1) - (A + 1) * cs);
      b2 = A * ((A + 1) - (A - 1) * cs - shelf);
      a0 = (A + 1) + (A - 1) * cs + shelf;
      a1 = -2 * ((A - 1) + (A + 1) * cs);
      a2 = (A + 1) + (A - 1) * cs - shelf;
      break;
    case TALVENBiquadShape::highshelf:
      b0 = A * ((A + 1) + (A - 1) * cs + shelf);
      b1 = -2 * A * ((A - 1) + (A + 1) * cs);
      b2 = A * ((A + 1) + (A - 1) * cs - shelf);
      a0 = (A + 1) - (A - 1) * cs + shelf;
      a1 = 2 * ((A - 1) - (A + 1) * cs);
      a2 = (A + 1) - (A - 1) * cs - shelf;
      break;
    case TALVENBiquadShape::passThrough:
      break;
  }
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}
