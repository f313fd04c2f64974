/*
 * Turns speaker levels into what a heat map draws. Each level report updates the held peaks and
 * running sums in the state; heatValue reads one of them as 0 … 1, and that value drives the ramp
 * colour, the glow radius and the interpolated field. Spots and values are matched by list
 * position in the last two, while the state is indexed by channel.
 */
#include "scene3d/heat_map.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr int64_t kLastChannel = 64;
constexpr float kPeakFall = 0.96f;

struct Stop {
  float t, r, g, b;
};
// The stops must rise in t, as heatColor searches them in order.
constexpr std::array<Stop, 5> kRamp{{{0.0f, 0.1f, 0.25f, 0.85f},
                                     {0.35f, 0.2f, 0.85f, 0.85f},
                                     {0.6f, 0.3f, 0.9f, 0.35f},
                                     {0.8f, 0.95f, 0.8f, 0.15f},
                                     {1.0f, 0.95f, 0.2f, 0.2f}}};

float valueAt(const std::vector<float>& list, int k) {
  return k >= 0 && size_t(k) < list.size() ? list[size_t(k)] : 0.0f;
}
}  // namespace

std::vector<HeatmapSpot> rigSpeakerSpots(const std::vector<TALVENRigSpeaker>& rig) {
  if (rig.empty()) return {{0, -0.7f, 0.2f, QStringLiteral("L")}, {1, 0.7f, 0.2f, QStringLiteral("R")}};
  std::vector<HeatmapSpot> spots;
  spots.reserve(rig.size());
  for (const TALVENRigSpeaker& s : rig)
    if (s.channel >= 1 && s.channel <= kLastChannel)
      spots.push_back({int(s.channel - 1), s.x, s.z, QString::fromStdString(s.name)});
  return spots;
}

float heatmapNormalised(float level) {
  // Written as a negated test so that NaN also gives 0. A level of 0.1 is −20 dB and gives 40 / 60
  // = 0.67.
  if (!(level > 1e-7f)) return 0.0f;
  return std::clamp((20.0f * std::log10(level) + 60.0f) / 60.0f, 0.0f, 1.0f);
}

void heatmapUpdate(HeatmapState& state, const std::vector<float>& levels) {
  const size_t n = levels.size();
  if (n > 0) {
    // The lists only grow: when a report is shorter, the channels it lacks keep their heat and sum
    // unchanged.
    if (state.heat.size() < n) state.heat.resize(n, 0.0f);
    if (state.accum.size() < n) state.accum.resize(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
      state.heat[i] = std::max(levels[i], kPeakFall * state.heat[i]);
      state.accum[i] += heatmapNormalised(levels[i]);
    }
  }
  ++state.fieldTick;
}

float heatValue(const HeatmapState& state, HeatmapMode mode, int k) {
  if (mode == HeatmapMode::accum) {
    // This test also ensures the list is not empty before its maximum is read.
    if (k < 0 || size_t(k) >= state.accum.size()) return 0.0f;
    // The floor avoids dividing by 0 before anything has sounded. A sum of 30 beside a loudest of
    // 120 gives 0.25.
    const float loudest = std::max(*std::max_element(state.accum.begin(), state.accum.end()), 1e-4f);
    return std::min(state.accum[size_t(k)] / loudest, 1.0f);
  }
  return heatmapNormalised(valueAt(state.heat, k));
}

QColor heatColor(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Stops at the last segment. For 0.7 it finds the stops 0.6 and 0.8, so f is 0.5 and the colour
  // lies halfway between them.
  size_t upper = 1;
  while (upper < kRamp.size() - 1 && t > kRamp[upper].t) ++upper;
  const Stop& a = kRamp[upper - 1];
  const Stop& b = kRamp[upper];
  const float f = std::clamp((t - a.t) / std::max(b.t - a.t, 1e-4f), 0.0f, 1.0f);
  return QColor::fromRgbF(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f);
}

float heatmapExtent(const std::vector<HeatmapSpot>& spots) {
  if (spots.empty()) return 1.0f;
  float e = 0.0f;
  for (const HeatmapSpot& s : spots) e = std::max({e, std::abs(s.x), std::abs(s.z)});
  return e <= 0.1f ? 0.1f : e;
}

double heatmapScale(double width, double height, float extent) {
  // The factor 1.35 leaves a margin round the outermost speaker: a canvas of 270 × 270 with extent
  // 1 gives 100 points per unit.
  return std::min(width, height) / (2.0 * double(extent) * 1.35);
}

std::vector<float> heatmapRings(float extent) {
  std::vector<float> rings;
  for (int n = 0;; ++n) {
    // Extent 1 gives rings at 0.25, 0.58 and 0.92; an extent below 0.25 gives none.
    const float r = 0.25f + float(n) * extent / 3.0f;
    if (r > extent) break;
    rings.push_back(r);
  }
  return rings;
}

std::vector<float> heatmapField(const std::vector<HeatmapSpot>& spots, const std::vector<float>& values, double width,
                                double height, double scale) {
  std::vector<float> field(size_t(kHeatmapGrid * kHeatmapGrid), 0.0f);
  if (spots.empty()) return field;
  const double halfX = width / 2.0 / scale, halfZ = height / 2.0 / scale;
  // Dividing by one less than the grid size puts the first and last samples exactly on the canvas
  // edges.
  const double last = kHeatmapGrid - 1;
  for (int j = 0; j < kHeatmapGrid; ++j) {
    // Negated so that row 0 has the largest z.
    const double z = -(j / last - 0.5) * 2.0 * halfZ;
    for (int l = 0; l < kHeatmapGrid; ++l) {
      const double x = (l / last - 0.5) * 2.0 * halfX;
      double weighted = 0.0, weights = 0.0;
      for (size_t s = 0; s < spots.size(); ++s) {
        // max(d, 0.05)^2.2 taken as max(d², 0.05²)^1.1: no square root per pair.
        const double dx = x - spots[s].x, dz = z - spots[s].z;
        // The lower bound keeps the weight finite when a sample falls on a speaker.
        const double w = 1.0 / std::pow(std::max(dx * dx + dz * dz, 0.0025), 1.1);
        // A spot without a value still weighs in as 0 and pulls the mean down.
        weighted += w * (s < values.size() ? values[s] : 0.0f);
        weights += w;
      }
      field[size_t(j * kHeatmapGrid + l)] = float(weighted / weights);
    }
  }
  return field;
}

std::vector<HeatmapGlow> heatmapGlows(const std::vector<HeatmapSpot>& spots, const std::vector<float>& values) {
  std::vector<HeatmapGlow> glows;
  // Ends at the shorter list, so a spot without a value gets no glow.
  for (size_t s = 0; s < spots.size() && s < values.size(); ++s)
    if (values[s] > kHeatmapVisible) glows.push_back({spots[s], values[s], heatCircleRadius(values[s])});
  return glows;
}
