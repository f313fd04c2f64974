#include "formats/render/element_eval.h"

#include <algorithm>
#include <cmath>

namespace {

// The fraction of the way from key a to key b at time t.
float fractionBetween(const TALVENNeutralKey& a, const TALVENNeutralKey& b, double t) noexcept {
  return static_cast<float>((t - a.time) / std::max(b.time - a.time, kKeySpanFloor_s));
}

// The index i of a pair with key i at or before t and key i+1 after it; none
// (the size) when no pair brackets t. Keys in ascending time, as every scene
// builder leaves them, are bisected (trajectories may hold thousands of keys);
// when the pair found does not bracket t, the keys are out of order and the
// first bracketing pair is searched for.
size_t bracketOf(const std::vector<TALVENNeutralKey>& keys, double t) noexcept {
  const auto later = std::upper_bound(keys.begin(), keys.end(), t,
                                      [](double time, const TALVENNeutralKey& k) { return time < k.time; });
  if (later != keys.begin() && later != keys.end()) {
    const auto i = static_cast<size_t>(later - keys.begin()) - 1;
    if (keys[i].time <= t && t < keys[i + 1].time) return i;
  }
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    if (keys[i].time <= t && t < keys[i + 1].time) return i;
  return keys.size();
}

}  // namespace

TALVENPosition positionAt(const TALVENNeutralElement& element, double time_s) noexcept {
  const auto& keys = element.trajectory;
  if (keys.empty()) return {};
  const auto at = [](const TALVENNeutralKey& k) { return TALVENPosition{k.x, k.y, k.z}; };
  if (keys.size() == 1 || time_s <= keys.front().time) return at(keys.front());
  if (time_s >= keys.back().time) return at(keys.back());
  const size_t i = bracketOf(keys, time_s);
  if (i == keys.size()) return at(keys.front());
  const TALVENNeutralKey& a = keys[i];
  const TALVENNeutralKey& b = keys[i + 1];
  const float f = fractionBetween(a, b, time_s);
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

float gainAt(const TALVENNeutralElement& element, double time_s) noexcept {
  const auto& keys = element.trajectory;
  float dB = element.gainDB;
  if (!keys.empty()) {
    if (keys.size() == 1 || time_s <= keys.front().time) {
      dB += keys.front().gainDB;
    } else if (time_s >= keys.back().time) {
      dB += keys.back().gainDB;
    } else if (const size_t i = bracketOf(keys, time_s); i < keys.size()) {
      const TALVENNeutralKey& a = keys[i];
      const TALVENNeutralKey& b = keys[i + 1];
      dB += a.gainDB + (b.gainDB - a.gainDB) * fractionBetween(a, b, time_s);
    }
  }
  if (dB == 0) return 1.0f;
  return std::pow(10.0f, dB / 20.0f);
}

TALVENGainRamp gainRampAt(const TALVENNeutralElement& element, double time_s, size_t frames, double rate) noexcept {
  const float first = gainAt(element, time_s);
  if (frames == 0 || !(rate > 0)) return {first, 0.0f};
  const float next = gainAt(element, time_s + static_cast<double>(frames) / rate);
  return {first, (next - first) / static_cast<float>(frames)};
}
