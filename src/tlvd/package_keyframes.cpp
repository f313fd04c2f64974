#include "tlvd/package_keyframes.h"

#include <optional>

namespace {

// The keyframes that carry a value, walked in order without copying them.
template <typename Get, typename Value>
Value interpolate(std::span<const TALVENKeyframe> keyframes, double time, Value fallback, Get get,
                  Value (*lerp)(const Value&, const Value&, double)) {
  const TALVENKeyframe* first = nullptr;
  const TALVENKeyframe* last = nullptr;
  for (const TALVENKeyframe& k : keyframes)
    if (get(k)) {
      if (!first) first = &k;
      last = &k;
    }
  if (!first) return fallback;
  if (time <= first->time) return *get(*first);
  if (time >= last->time) return *get(*last);
  const TALVENKeyframe* a = nullptr;
  for (const TALVENKeyframe& k : keyframes) {
    if (!get(k)) continue;
    if (a && a->time <= time && time < k.time)
      return lerp(*get(*a), *get(k), (time - a->time) / (k.time - a->time));
    a = &k;
  }
  return *get(*last);
}

TALVENPosition lerpPosition(const TALVENPosition& a, const TALVENPosition& b, double f) {
  const auto mix = [f](float x, float y) { return static_cast<float>(x + (y - x) * f); };
  return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z)};
}

float lerpVolume(const float& a, const float& b, double f) { return static_cast<float>(a + (b - a) * f); }

}  // namespace

TALVENPosition interpolatedPosition(const TALVENTrack& track, std::span<const TALVENKeyframe> keyframes,
                                    double time) {
  return interpolate<>(
      keyframes, time, track.initialPosition.value_or(TALVENPosition{}),
      [](const TALVENKeyframe& k) -> const std::optional<TALVENPosition>& { return k.position; }, &lerpPosition);
}

float interpolatedVolume(const TALVENTrack& track, std::span<const TALVENKeyframe> keyframes, double time) {
  return interpolate<>(
      keyframes, time, track.initialVolume,
      [](const TALVENKeyframe& k) -> const std::optional<float>& { return k.volume; }, &lerpVolume);
}
