#include "project/lanes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

constexpr double upsertWindow_s = 0.05;
constexpr double thinningTolerance_m = 0.015;

struct Vec3 {
  double x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double laneDot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 at(const TALVENNeutralKey& k) { return {k.x, k.y, k.z}; }

// Distance of p from the infinite line through a along g (a point when g is 0).
double lineDistance(Vec3 p, Vec3 a, Vec3 g) {
  const double gg = laneDot(g, g);
  const double r = gg == 0 ? 0 : laneDot(p - a, g) / gg;
  const Vec3 d = p - Vec3{a.x + r * g.x, a.y + r * g.y, a.z + r * g.z};
  return std::sqrt(laneDot(d, d));
}

// Linear between a and b; b's value when they share a time.
float between(const Breakpoint& a, const Breakpoint& b, double time_s) {
  const double d = b.time - a.time;
  if (!(d > 0)) return b.value;
  // The fraction in double precision, applied in single precision.
  return a.value + (b.value - a.value) * static_cast<float>((time_s - a.time) / d);
}

}  // namespace

float laneValueAt(const Lane& lane, double time_s, float defaultValue) {
  if (lane.empty()) return defaultValue;
  if (time_s <= lane.front().time) return lane.front().value;
  if (time_s >= lane.back().time) return lane.back().value;
  size_t lo = 0, hi = lane.size() - 1;
  while (lo + 1 < hi) {
    const size_t mid = (lo + hi) / 2;
    if (time_s >= lane[mid].time)
      lo = mid;
    else
      hi = mid;
  }
  return between(lane[lo], lane[hi], time_s);
}

float LaneCursor::valueAt(double time_s) {
  if (lane_.empty()) return default_;
  if (time_s <= lane_.front().time) return lane_.front().value;
  if (time_s >= lane_.back().time) return lane_.back().value;
  // The last point at or before the time, as the bisection finds it.
  while (lane_[lo_ + 1].time <= time_s) ++lo_;
  return between(lane_[lo_], lane_[lo_ + 1], time_s);
}

void upsertLanePoint(Lane& lane, double time_s, float value) {
  const auto near =
      std::ranges::find_if(lane, [&](const Breakpoint& p) { return std::abs(p.time - time_s) < upsertWindow_s; });
  if (near != lane.end()) {
    near->time = time_s;
    near->value = value;
  } else {
    lane.push_back(Breakpoint{.time = time_s, .value = value});
  }
  std::ranges::stable_sort(lane, {}, &Breakpoint::time);
}

void upsertLanePoints(Lane& lane, std::vector<LanePointWrite> writes) {
  // Writes at one time meet only the points within the window of that time,
  // and no point lies in two windows, so each time's writes can be replayed on
  // its own window while the rest of the lane is copied across unchanged.
  std::ranges::stable_sort(writes, {}, &LanePointWrite::time);
  Lane merged;
  merged.reserve(lane.size() + writes.size());
  Lane window;
  auto next = lane.begin();
  for (auto group = writes.begin(); group != writes.end();) {
    const double t = group->time;
    const auto groupEnd = std::find_if(group, writes.end(), [&](const LanePointWrite& w) { return w.time != t; });
    // The same test as upsertLanePoint's |p.time − t| < window, split at its two ends.
    while (next != lane.end() && !(next->time - t > -upsertWindow_s)) merged.push_back(std::move(*next++));
    window.clear();
    while (next != lane.end() && next->time - t < upsertWindow_s) window.push_back(std::move(*next++));
    for (auto write = group; write != groupEnd; ++write) {
      if (window.empty()) {
        window.push_back(Breakpoint{.time = t, .value = write->value});
        continue;
      }
      // The first point of the window takes the write; the stable sort then puts
      // it after the window's earlier points and before those already at t.
      Breakpoint moved = std::move(window.front());
      moved.time = t;
      moved.value = write->value;
      window.erase(window.begin());
      window.insert(std::ranges::lower_bound(window, t, {}, &Breakpoint::time), std::move(moved));
    }
    std::ranges::move(window, std::back_inserter(merged));
    group = groupEnd;
  }
  std::move(next, lane.end(), std::back_inserter(merged));
  lane = std::move(merged);
}

void removeLanePoint(Lane& lane, std::string_view id) {
  std::erase_if(lane, [&](const Breakpoint& p) { return p.id == id; });
}

std::vector<TALVENNeutralKey> simplifyTrajectory(std::span<const TALVENNeutralKey> samples) {
  if (samples.size() < 3) return {samples.begin(), samples.end()};
  std::vector<bool> kept(samples.size(), false);
  kept.front() = kept.back() = true;
  // Spans still to thin. A stack of our own instead of recursion: a long
  // trajectory can split once per sample and would exhaust the thread's stack.
  std::vector<std::pair<size_t, size_t>> spans{{0, samples.size() - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    if (last - first < 2) continue;
    const Vec3 a = at(samples[first]);
    const Vec3 g = at(samples[last]) - a;
    size_t farthest = first;
    double farthestDistance = -1;
    for (size_t i = first + 1; i < last; ++i) {
      const double d = lineDistance(at(samples[i]), a, g);
      if (d > farthestDistance) {  // the first of equal distances wins
        farthestDistance = d;
        farthest = i;
      }
    }
    if (farthestDistance > thinningTolerance_m) {
      kept[farthest] = true;
      spans.push_back({farthest, last});
      spans.push_back({first, farthest});
    }
  }
  std::vector<TALVENNeutralKey> result;
  for (size_t i = 0; i < samples.size(); ++i)
    if (kept[i]) result.push_back(samples[i]);
  return result;
}
