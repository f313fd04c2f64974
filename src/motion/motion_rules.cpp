#include "motion/motion_rules.h"

#include <algorithm>
#include <cmath>

namespace {

// Clip lengths at or below this are no clip to fit a cycle to.
constexpr double kShortestClip = 0.05;

}  // namespace

std::optional<double> clipLoopSeconds(double duration, double trimStart, double trimEnd) {
  const double length = (trimEnd > 0 ? trimEnd : duration) - trimStart;
  if (!std::isfinite(length) || length <= kShortestClip) return std::nullopt;
  return length;
}

double storedOwnBPM(double value) { return std::round(std::clamp(value, 40.0, 240.0)); }

double storedLoopSeconds(double value) { return std::round(std::clamp(value, 0.5, 600.0) * 10.0) / 10.0; }

int shownStageBPM(double stageBPM) { return static_cast<int>(std::lround(stageBPM)); }
