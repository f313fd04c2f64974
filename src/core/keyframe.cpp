#include "core/keyframe.h"

#include <algorithm>

namespace {

// Index of the last keyframe whose time is at or before t, or 0 when t lies
// before the first. A plain bisection, so a list that is not sorted still gives
// an index inside it.
size_t currentIndex(std::span<const TALVENKeyframe> keyframes, double t) noexcept {
  size_t lo = 0;
  size_t hi = keyframes.size();  // first index whose time is after t
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (keyframes[mid].time <= t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? 0 : lo - 1;
}

double shape(std::optional<TALVENInterpolation> interpolation, double f, TALVENLinearLeadIn leadIn) noexcept {
  switch (interpolation.value_or(TALVENInterpolation::smooth)) {
    case TALVENInterpolation::step:
      return f < 1.0 ? 0.0 : 1.0;
    case TALVENInterpolation::linear:
      return leadIn == TALVENLinearLeadIn::extend ? std::min(f, 1.0) : std::clamp(f, 0.0, 1.0);
    case TALVENInterpolation::smooth:
      break;
  }
  const double c = std::clamp(f, 0.0, 1.0);
  return c * c * (3.0 - 2.0 * c);
}

std::optional<float> blend(const std::optional<float>& a, const std::optional<float>& b, float f) noexcept {
  if (!a || !b) return std::nullopt;
  return *a + f * (*b - *a);
}

}  // namespace

TALVENKeyframeSample evaluateKeyframes(std::span<const TALVENKeyframe> keyframes, double t,
                                       TALVENLinearLeadIn leadIn) noexcept {
  TALVENKeyframeSample out;
  if (keyframes.empty()) return out;
  const size_t i = currentIndex(keyframes, t);
  const TALVENKeyframe& k = keyframes[i];
  const TALVENKeyframe& next = i + 1 < keyframes.size() ? keyframes[i + 1] : k;
  const double span = next.time - k.time;
  const double f = span == 0.0 ? 0.0 : (t - k.time) / span;  // negative before the first keyframe
  const auto s = static_cast<float>(shape(k.interpolation, f, leadIn));

  if (k.position && next.position) {
    const TALVENPosition& a = *k.position;
    const TALVENPosition& b = *next.position;
    out.position = TALVENPosition{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)};
  }
  out.volume = blend(k.volume, next.volume, s);
  out.pitchShift = blend(k.pitchShift, next.pitchShift, s);
  out.spread = blend(k.spread, next.spread, s);
  out.reverbBlend = blend(k.reverbBlend, next.reverbBlend, s);
  return out;
}
