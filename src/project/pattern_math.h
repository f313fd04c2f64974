#pragma once
// Float-only maths for the motion patterns: each call rounds to 32 bits, and an
// accidental double argument is a conversion warning rather than a silent
// change of precision. Named by using-declarations inside a file's unnamed
// namespace, they hide the C library's double versions there.
#include <cmath>

namespace patternmath {

inline float sin(float v) { return std::sin(v); }
inline float cos(float v) { return std::cos(v); }
inline float exp(float v) { return std::exp(v); }
inline float sqrt(float v) { return std::sqrt(v); }
inline float abs(float v) { return std::fabs(v); }
inline float floor(float v) { return std::floor(v); }

}  // namespace patternmath
