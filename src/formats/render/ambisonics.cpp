#include "formats/render/ambisonics.h"

#include <algorithm>
#include <cmath>

int ambisonicsOrder(int order) { return std::clamp(order, 1, 3); }

int ambisonicsChannelCount(int order) {
  const int held = ambisonicsOrder(order);
  return (held + 1) * (held + 1);
}

std::string_view ambisonicsOrderName(int order) {
  switch (ambisonicsOrder(order)) {
    case 1: return "FOA";
    case 2: return "HOA2";
    default: return "HOA3";
  }
}

std::vector<float> ambisonicsCoefficients(int order, float x, float y, float z) {
  // Ambisonics' axes: X to the front, Y to the left, Z up.
  float X = 1, Y = 0, Z = 0;
  if (const float r = std::sqrt(y * y + x * x + z * z); r > 0.0001f) {
    X = z / r;
    Y = -x / r;
    Z = y / r;
  }
  // The real spherical harmonics up to degree 3 with SN3D normalisation
  // (ACN j = l² + l + m), in single precision.
  const std::vector<float> all{
      1.0f,
      Y,
      Z,
      X,
      1.7320508f * Y * X,
      1.7320508f * Z * Y,
      (3 * Z * Z - 1) * 0.5f,
      1.7320508f * Z * X,
      0.8660254f * (X * X - Y * Y),
      0.7905694f * Y * (3 * X * X - Y * Y),
      3.8729832f * Z * Y * X,
      0.6123724f * Y * (5 * Z * Z - 1),
      Z * (5 * Z * Z - 3) * 0.5f,
      0.6123724f * X * (5 * Z * Z - 1),
      1.9364916f * Z * (X * X - Y * Y),
      0.7905694f * X * (X * X - 3 * Y * Y),
  };
  return {all.begin(), all.begin() + ambisonicsChannelCount(order)};
}
