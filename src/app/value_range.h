#pragma once
// A closed range of numbers (lower bound not above upper bound) and the clamp
// every control applies before it hands a value to its caller.
#include <algorithm>

template <typename T>
struct ClosedRange {
  T lower{};
  T upper{};

  // Raised to the lower bound first, then lowered to the upper one, so a
  // reversed range still gives one of its bounds.
  T clamp(T x) const { return std::min(upper, std::max(lower, x)); }
};
