#include "analysis/k_weighting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TALVENKWeighting TALVENKWeighting::forRate(double sampleRate) noexcept {
  if (!std::isfinite(sampleRate) || sampleRate <= 0) return {};
  // Pre-warped frequency of a corner; kept below Nyquist so that a rate too low for
  // the shelf (under about 3.4 kHz) still gives stable filters.
  auto prewarp = [&](double f0) { return std::tan(std::numbers::pi * std::min(f0 / sampleRate, 0.45)); };
  // Analogue prototype of the pre-filter: a high shelf of +4 dB at 1681.97 Hz.
  // The constants reproduce the published 48 kHz coefficients (ITU-R BS.1770-4).
  TALVENKWeighting w;
  {
    const double f0 = 1681.974450955533;
    const double gainDB = 3.999843853973347;
    const double q = 0.7071752369554196;
    const double k = prewarp(f0);
    const double vh = std::pow(10.0, gainDB / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    w.shelf = {static_cast<float>((vh + vb * k / q + k * k) / a0),
               static_cast<float>(2.0 * (k * k - vh) / a0),
               static_cast<float>((vh - vb * k / q + k * k) / a0),
               static_cast<float>(2.0 * (k * k - 1.0) / a0),
               static_cast<float>((1.0 - k / q + k * k) / a0)};
  }
  // RLB weighting: a second-order high-pass at 38.14 Hz; the numerator stays 1, -2, 1
  // as in the published table (its gain is folded into the -0.691 offset).
  {
    const double f0 = 38.13547087602444;
    const double q = 0.5003270373238773;
    const double k = prewarp(f0);
    const double a0 = 1.0 + k / q + k * k;
    w.highPass = {1.0f, -2.0f, 1.0f, static_cast<float>(2.0 * (k * k - 1.0) / a0),
                  static_cast<float>((1.0 - k / q + k * k) / a0)};
  }
  return w;
}

namespace {

// One sample through both stages; the caller keeps the state in registers.
struct Stages {
  TALVENKWeightingStage a, b;
  float x1, x2, y1, y2, u1, u2, v1, v2;

  explicit Stages(const TALVENKWeighting& k, const TALVENKFilterState& s)
      : a(k.shelf), b(k.highPass), x1(s.x1), x2(s.x2), y1(s.y1), y2(s.y2), u1(s.u1), u2(s.u2),
        v1(s.v1), v2(s.v2) {}

  // The previous output enters last, so each stage's recursion costs one
  // multiply-add of latency per sample.
  float step(float x) {
    const float y = a.b0 * x + a.b1 * x1 + a.b2 * x2 - a.a2 * y2 - a.a1 * y1;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    const float v = b.b0 * y + b.b1 * u1 + b.b2 * u2 - b.a2 * v2 - b.a1 * v1;
    u2 = u1;
    u1 = y;
    v2 = v1;
    v1 = v;
    return v;
  }

  // States that decayed below any audible level are flushed to zero, so that a
  // long silence after a signal never runs on denormal numbers.
  static float flush(float v) { return std::fabs(v) < 1e-25f ? 0.0f : v; }

  void store(TALVENKFilterState& s) const {
    s = {flush(x1), flush(x2), flush(y1), flush(y2), flush(u1), flush(u2), flush(v1), flush(v2)};
  }
};

}  // namespace

// Built twice: with fused multiply-adds where the processor has them.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define TALVEN_FMA_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TALVEN_FMA_CLONES
#endif

TALVEN_FMA_CLONES
float kWeightSumSquares(const TALVENKWeighting& k, TALVENKFilterState& s, const float* in,
                        int64_t n) noexcept {
  Stages st(k, s);
  float sum = 0;
  for (int64_t i = 0; i < n; ++i) {
    const float v = st.step(in[i]);
    sum += v * v;
  }
  st.store(s);
  return sum;
}

TALVEN_FMA_CLONES
void kWeightAccumulate(const TALVENKWeighting& k, TALVENKFilterState& s, const float* in,
                       float weight, float* sums, int64_t n) noexcept {
  Stages st(k, s);
  for (int64_t i = 0; i < n; ++i) {
    const float v = st.step(in[i]);
    sums[i] += weight * (v * v);
  }
  st.store(s);
}

namespace {

typedef float v8 __attribute__((vector_size(32)));

// The states of up to eight channels, one per lane.
struct LaneStates {
  v8 x1{}, x2{}, y1{}, y2{}, u1{}, u2{}, v1{}, v2{};
};

LaneStates gatherStates(const TALVENKFilterState* s, int lanes) noexcept {
  LaneStates l;
  for (int c = 0; c < lanes; ++c) {
    l.x1[c] = s[c].x1;
    l.x2[c] = s[c].x2;
    l.y1[c] = s[c].y1;
    l.y2[c] = s[c].y2;
    l.u1[c] = s[c].u1;
    l.u2[c] = s[c].u2;
    l.v1[c] = s[c].v1;
    l.v2[c] = s[c].v2;
  }
  return l;
}

void scatterStates(const LaneStates& l, TALVENKFilterState* s, int lanes) noexcept {
  const auto flush = [](float v) { return std::fabs(v) < 1e-25f ? 0.0f : v; };
  for (int c = 0; c < lanes; ++c)
    s[c] = {flush(l.x1[c]), flush(l.x2[c]), flush(l.y1[c]), flush(l.y2[c]),
            flush(l.u1[c]), flush(l.u2[c]), flush(l.v1[c]), flush(l.v2[c])};
}

}  // namespace

TALVEN_FMA_CLONES
void kWeightSumLanes(const TALVENKWeighting& k, TALVENKFilterState* s, const float* const* in, int lanes,
                     int64_t n, float* sums) noexcept {
  lanes = std::clamp(lanes, 0, kWeightLanes);
  if (lanes == 0 || n <= 0) return;
  // Lanes beyond the channels given repeat the first channel; their states and
  // sums are never stored.
  const float* at[kWeightLanes];
  for (int c = 0; c < kWeightLanes; ++c) at[c] = in[c < lanes ? c : 0];
  LaneStates l = gatherStates(s, lanes);
  const TALVENKWeightingStage a = k.shelf, b = k.highPass;
  v8 sum{};
  for (int c = 0; c < lanes; ++c) sum[c] = sums[c];
  for (int64_t f = 0; f < n; ++f) {
    const v8 x{at[0][f], at[1][f], at[2][f], at[3][f], at[4][f], at[5][f], at[6][f], at[7][f]};
    const v8 y = a.b0 * x + a.b1 * l.x1 + a.b2 * l.x2 - a.a2 * l.y2 - a.a1 * l.y1;
    l.x2 = l.x1;
    l.x1 = x;
    l.y2 = l.y1;
    l.y1 = y;
    const v8 v = b.b0 * y + b.b1 * l.u1 + b.b2 * l.u2 - b.a2 * l.v2 - b.a1 * l.v1;
    l.u2 = l.u1;
    l.u1 = y;
    l.v2 = l.v1;
    l.v1 = v;
    sum += v * v;
  }
  scatterStates(l, s, lanes);
  for (int c = 0; c < lanes; ++c) sums[c] = sum[c];
}

TALVEN_FMA_CLONES
void kWeightBlock(const TALVENKWeighting& k, TALVENKFilterState& s, const float* in, float* out,
                  int64_t n) noexcept {
  Stages st(k, s);
  for (int64_t i = 0; i < n; ++i) out[i] = st.step(in[i]);
  st.store(s);
}
