#include "project/path.h"

#include "project/path_time.h"

#include <algorithm>
#include <cmath>

namespace {

// Running times τ = 0, step, 2·step, … (each step added to a 64-bit sum) while
// τ ≤ limit. A duration that is no finite positive number gives none: an
// infinite one would never end.
template <typename Emit>
void forEachSampleTime(bool loop, const TALVENPath::Nodes& nodes, double bpm, double step, double slack, Emit emit) {
  const double duration = TALVENPath::duration(loop, nodes, bpm);
  if (nodes.size() < 2 || !(duration > 0) || !std::isfinite(duration)) return;
  for (double t = 0; t <= duration + slack; t += step) emit(t);
}

}  // namespace

double TALVENPath::secondsPerBeat(double bpm) { return 60.0 / (bpm >= 1 ? bpm : 1.0); }  // NaN counts as 1

double TALVENPath::duration(bool loop, const Nodes& nodes, double bpm) {
  const double beat_s = secondsPerBeat(bpm);
  double total = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    total += pathtime::holdSeconds(nodes[i], beat_s);
    if (loop || i + 1 < nodes.size()) total += pathtime::travelSeconds(nodes[i], beat_s);
  }
  return total;
}

std::vector<TALVENPathNodeTimes> TALVENPath::nodeStartTimes(bool loop, const Nodes& nodes, double bpm) {
  const double beat_s = secondsPerBeat(bpm);
  std::vector<TALVENPathNodeTimes> times;
  times.reserve(nodes.size());
  double clock = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    TALVENPathNodeTimes t;
    t.index = i;
    t.arrive = clock;
    t.hold = pathtime::holdSeconds(nodes[i], beat_s);
    t.depart = t.arrive + t.hold;
    t.travel = (loop || i + 1 < nodes.size()) ? pathtime::travelSeconds(nodes[i], beat_s) : 0.0;
    clock = t.depart + t.travel;
    times.push_back(t);
  }
  return times;
}

std::vector<TALVENPathSample> TALVENPath::sample(bool loop, const Nodes& nodes, double bpm, double timeOffset) {
  std::vector<TALVENPathSample> samples;
  forEachSampleTime(loop, nodes, bpm, 0.1, 0.000001, [&](double t) {
    samples.push_back({t + timeOffset, position(loop, nodes, t, bpm)});
  });
  return samples;
}

std::vector<TALVENNeutralKey> TALVENPath::sampleAtRate(bool loop, const Nodes& nodes, double bpm, double rate_hz) {
  // A rate that is no finite number counts as the lowest rate: an infinite one
  // would make a step of 0.
  const double step = 1.0 / (rate_hz >= 1 && std::isfinite(rate_hz) ? rate_hz : 1.0);
  std::vector<TALVENNeutralKey> keys;
  forEachSampleTime(loop, nodes, bpm, step, 0.000000001, [&](double t) {
    const TALVENPosition p = position(loop, nodes, t, bpm);
    keys.push_back({t, p.x, p.y, p.z, 0.0f});
  });
  return keys;
}

std::pair<TALVENPosition, TALVENPosition> TALVENPath::extent(const Nodes& nodes) {
  if (nodes.empty()) return {};
  TALVENPosition lo = nodes.front().position(), hi = lo;
  for (const TALVENPathNode& n : nodes) {
    lo = {std::min(lo.x, n.x), std::min(lo.y, n.y), std::min(lo.z, n.z)};
    hi = {std::max(hi.x, n.x), std::max(hi.y, n.y), std::max(hi.z, n.z)};
  }
  return {lo, hi};
}

TALVENPath TALVENPath::fittedToDuration(const TALVENPath& path, double seconds, double bpm) {
  const double current = duration(path.loop, path.nodes, bpm);
  if (!(current > 0.001 && seconds > 0.001)) return path;
  // Units stay as they are: beat nodes keep counting beats, scaled.
  const double factor = seconds / current;
  TALVENPath fitted = path;
  for (TALVENPathNode& n : fitted.nodes) {
    n.hold *= factor;
    n.travel *= factor;
  }
  return fitted;
}
