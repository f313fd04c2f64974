#include "formats/bridge/trajectory_keys.h"

#include <cmath>
#include <utility>

namespace {

// How far sample k lies from the straight way between samples i and j at its time.
float strayOf(std::span<const TALVENPositionSample> s, size_t i, size_t j, size_t k) {
  const double f = (s[k].time - s[i].time) / (s[j].time - s[i].time);
  const TALVENPosition& a = s[i].position;
  const TALVENPosition& b = s[j].position;
  const auto along = [f](float from, float to) { return static_cast<float>(from + (to - from) * f); };
  const float dx = s[k].position.x - along(a.x, b.x);
  const float dy = s[k].position.y - along(a.y, b.y);
  const float dz = s[k].position.z - along(a.z, b.z);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The largest distance (dB) between the level of a gain going straight from
// v0 to v1 and the straight way between their levels. The level of a straight
// gain is concave, so the chord stays below it and is farthest where the
// level's slope equals the chord's: at the logarithmic mean of v0 and v1.
double chordError_dB(double v0, double v1) {
  const double ratio = v1 / v0;
  const double mean = (v1 - v0) / std::log(ratio);
  const double s = (mean - v0) / (v1 - v0);
  return 20 * std::log10(mean) - (20 * std::log10(v0) + 20 * std::log10(ratio) * s);
}

// Adds, in ascending time, the key times a straight gain from (t0, v0) to
// (t1, v1) needs: one where it crosses the floor, and halvings of its level
// span (at the geometric mean of the ends) until each piece's chord fits.
void addGainTimes(double t0, double v0, double t1, double v1, double tolerance_dB, std::vector<double>& out) {
  if (v0 == v1 || (v0 <= kBakedGainFloor && v1 <= kBakedGainFloor)) return;
  const auto timeOf = [&](double v) { return t0 + (t1 - t0) * (v - v0) / (v1 - v0); };
  if (v0 < kBakedGainFloor) {
    const double crossing = timeOf(kBakedGainFloor);
    out.push_back(crossing);
    addGainTimes(crossing, kBakedGainFloor, t1, v1, tolerance_dB, out);
    return;
  }
  if (v1 < kBakedGainFloor) {
    const double crossing = timeOf(kBakedGainFloor);
    addGainTimes(t0, v0, crossing, kBakedGainFloor, tolerance_dB, out);
    out.push_back(crossing);
    return;
  }
  if (chordError_dB(v0, v1) <= tolerance_dB) return;
  const double middle = std::sqrt(v0 * v1);
  const double at = timeOf(middle);
  addGainTimes(t0, v0, at, middle, tolerance_dB, out);
  out.push_back(at);
  addGainTimes(at, middle, t1, v1, tolerance_dB, out);
}

}  // namespace

std::vector<TALVENNeutralKey> keysThroughSamples(std::span<const TALVENPositionSample> samples, float tolerance) {
  const size_t n = samples.size();
  std::vector<bool> kept(n, false);
  if (n > 0) kept.front() = kept.back() = true;
  // Douglas–Peucker on the samples as a path in time: a span keeps its
  // farthest sample while that one strays beyond the tolerance.
  std::vector<std::pair<size_t, size_t>> spans;
  if (n > 2) spans.emplace_back(0, n - 1);
  while (!spans.empty()) {
    const auto [i, j] = spans.back();
    spans.pop_back();
    size_t farthest = i;
    float stray = tolerance;
    for (size_t k = i + 1; k < j; ++k)
      if (const float d = strayOf(samples, i, j, k); d > stray) {
        stray = d;
        farthest = k;
      }
    if (farthest == i) continue;
    kept[farthest] = true;
    if (farthest - i > 1) spans.emplace_back(i, farthest);
    if (j - farthest > 1) spans.emplace_back(farthest, j);
  }
  std::vector<TALVENNeutralKey> keys;
  for (size_t k = 0; k < n; ++k)
    if (kept[k]) {
      const TALVENPositionSample& s = samples[k];
      keys.push_back({s.time, s.position.x, s.position.y, s.position.z, 0});
    }
  return keys;
}

Lane lanePlayed(const Lane& lane) {
  Lane played;
  for (const Breakpoint& point : lane) {
    if (!played.empty() && played.back().time == point.time)
      played.back() = point;
    else
      played.push_back(point);
  }
  return played;
}

std::vector<double> gainKeyTimes(const Lane& volume, float tolerance_dB) {
  const Lane played = lanePlayed(volume);
  std::vector<double> times;
  for (size_t i = 0; i + 1 < played.size(); ++i)
    addGainTimes(played[i].time, played[i].value, played[i + 1].time, played[i + 1].value, tolerance_dB, times);
  return times;
}
