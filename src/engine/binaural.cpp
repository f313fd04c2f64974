#include "engine/binaural.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float speedOfSound_mps = 343.0f;
constexpr float halfPi = 1.5707963f;
// The shadow is deepest at 150° from the ear axis.
constexpr float deepestShadow_rad = 2.6179936f;
constexpr float pi = 3.1415925f;

}  // namespace

int32_t binauralITDDelay(float cosine, float headRadius_m, float sampleRate_hz, float itdScale) {
  const float theta = std::acos(std::clamp(cosine, -1.0f, 1.0f));
  // Path difference of a spherical head (Brown and Duda, 1998): negative while the
  // ear faces the source, growing around the head once the ear is turned away.
  // Adding the radius keeps the path non-negative; the path in metres over the
  // speed of sound is the arrival time. Between the ears this leaves the
  // spherical-head difference (r/c)(θ + sin θ): 0.66 ms at 90° for an 8.75 cm head.
  const float d = theta < halfPi ? -headRadius_m * std::cos(theta) : (theta - halfPi) * headRadius_m;
  const float delay = sampleRate_hz * (headRadius_m + d * itdScale) / speedOfSound_mps;
  return std::clamp(static_cast<int32_t>(delay), 0, static_cast<int32_t>(TALVENBinaural::ringLength - 1));
}

TALVENShadowFilter binauralShadowFilter(float theta_rad, float headRadius_m, float sampleRate_hz,
                                        float shadowScale) {
  // High-frequency gain of the ear; the filter is the bilinear form of the
  // first-order head-shadow shelf of Brown and Duda (1998) with its corner at c / r.
  const float alpha = 1.0f + shadowScale * (0.95f * std::cos(theta_rad / deepestShadow_rad * pi) + 0.05f);
  const float w = speedOfSound_mps / headRadius_m;
  const float K = 2.0f * sampleRate_hz;
  return {(w + alpha * K) / (w + K), (w - alpha * K) / (w + K), (w - K) / (w + K)};
}

TALVENBinaural::TALVENBinaural() {
  shadowL_.fill({});
  shadowR_.fill({});
  gL_.fill(1.0f);
  gR_.fill(1.0f);
}

void TALVENBinaural::configure(std::span<const TALVENPosition> positions, float sampleRate_hz, float itdScale,
                               float shadowScale, float headRadius_m) {
  itdScale_ = std::clamp(itdScale, 0.0f, 2.0f);
  shadowScale_ = std::clamp(shadowScale, 0.0f, 2.0f);
  headRadius_ = std::clamp(headRadius_m, 0.05f, 0.15f);
  sr_ = sampleRate_hz;
  count_ = std::min<int64_t>(static_cast<int64_t>(positions.size()), maxSources);
  for (int64_t i = 0; i < count_; ++i) {
    const Placement at = place(positions[static_cast<size_t>(i)]);
    dlyL_[i] = at.delayLeft;
    dlyR_[i] = at.delayRight;
    shadowL_[i] = at.shadowLeft;
    shadowR_[i] = at.shadowRight;
    gL_[i] = gR_[i] = at.gain;
  }
  gliding_.fill(false);
  clearStates();
}

TALVENBinaural::Placement TALVENBinaural::place(TALVENPosition p) const noexcept {
  for (float* v : {&p.x, &p.y, &p.z})
    if (!std::isfinite(*v)) *v = 0.0f;
  // A source on the listener counts as 0.1 mm away.
  const float dist = std::max(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.0001f);
  const float c = p.x / dist;  // cosine to the right ear's axis
  return {binauralITDDelay(-c, headRadius_, sr_, itdScale_), binauralITDDelay(c, headRadius_, sr_, itdScale_),
          binauralShadowFilter(std::acos(std::clamp(-c, -1.0f, 1.0f)), headRadius_, sr_, shadowScale_),
          binauralShadowFilter(std::acos(std::clamp(c, -1.0f, 1.0f)), headRadius_, sr_, shadowScale_),
          // Inverse distance from 0.5 m on, less for sources far above or below.
          (1.0f - 0.15f * std::abs(p.y) / dist) / std::max(dist, 0.5f)};
}

void TALVENBinaural::moveSources(std::span<const TALVENPosition> positions) noexcept {
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(positions.size()), count_);
  for (int64_t i = 0; i < n; ++i) {
    glideTo_[i] = place(positions[static_cast<size_t>(i)]);
    gliding_[i] = true;
  }
}

void TALVENBinaural::clearStates() noexcept {
  xL_.fill(0);
  yL_.fill(0);
  xR_.fill(0);
  yR_.fill(0);
  for (auto& line : ring_) line.fill(0);
}

void TALVENBinaural::process(const float* const* inputs, int buffers, float* left, float* right,
                             int frames) noexcept {
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
  const int64_t n = std::min<int64_t>(count_, buffers);
  if (n < 1) return;
  const float norm = 1.0f / std::max(std::sqrt(static_cast<float>(n)), 1.0f);
  constexpr int64_t mask = ringLength - 1;
  for (int64_t j = 0; j < n; ++j) {
    const float* in = inputs[j];
    if (in == nullptr) continue;
    if (gliding_[j] && frames > 0) {
      processGliding(j, in, left, right, frames, norm);
      continue;
    }
    // One source at a time through the whole block, its states in registers; the
    // sums build up in the outputs.
    std::array<float, ringLength>& ring = ring_[j];
    const TALVENShadowFilter fl = shadowL_[j], fr = shadowR_[j];
    const int64_t dl = dlyL_[j], dr = dlyR_[j];
    const float gl = gL_[j] * norm, gr = gR_[j] * norm;
    float xl = xL_[j], yl = yL_[j], xr = xR_[j], yr = yR_[j];
    for (int t = 0; t < frames; ++t) {
      const int64_t w = (t + ringPos_) & mask;
      // Written before the delayed read, so a delay of 0 is the current sample.
      ring[w] = in[t];
      const float ul = ring[(w - dl) & mask];
      const float vl = fl.b0 * ul + fl.b1 * xl - fl.a1 * yl;
      xl = ul;
      yl = vl;
      const float ur = ring[(w - dr) & mask];
      const float vr = fr.b0 * ur + fr.b1 * xr - fr.a1 * yr;
      xr = ur;
      yr = vr;
      left[t] += vl * gl;
      right[t] += vr * gr;
    }
    xL_[j] = xl, yL_[j] = yl, xR_[j] = xr, yR_[j] = yr;
  }
  ringPos_ = (frames + ringPos_) & mask;
}

void TALVENBinaural::processGliding(int64_t j, const float* in, float* left, float* right, int frames,
                                    float norm) noexcept {
  // Every parameter moves linearly from its value before the block to the new
  // one at the block's last frame, as the mixer ramps a moving voice's gains and
  // its Doppler delay; the delay lines are read between samples by linear
  // interpolation while their delay is not whole.
  constexpr int64_t mask = ringLength - 1;
  std::array<float, ringLength>& ring = ring_[j];
  const Placement& to = glideTo_[j];
  const TALVENShadowFilter fl0 = shadowL_[j], fr0 = shadowR_[j];
  const float dl0 = static_cast<float>(dlyL_[j]), dr0 = static_cast<float>(dlyR_[j]);
  const float gl0 = gL_[j] * norm, gr0 = gR_[j] * norm;
  const float ddl = static_cast<float>(to.delayLeft) - dl0, ddr = static_cast<float>(to.delayRight) - dr0;
  const float dgl = to.gain * norm - gl0, dgr = to.gain * norm - gr0;
  const float inv = 1.0f / static_cast<float>(frames);
  const auto tap = [&](int64_t w, float delay) {
    const auto whole = static_cast<int64_t>(delay);
    const float part = delay - static_cast<float>(whole);
    return ring[(w - whole) & mask] * (1.0f - part) + ring[(w - whole - 1) & mask] * part;
  };
  const auto glide = [](const TALVENShadowFilter& a, const TALVENShadowFilter& b, float u) {
    return TALVENShadowFilter{a.b0 + (b.b0 - a.b0) * u, a.b1 + (b.b1 - a.b1) * u, a.a1 + (b.a1 - a.a1) * u};
  };
  float xl = xL_[j], yl = yL_[j], xr = xR_[j], yr = yR_[j];
  for (int t = 0; t < frames; ++t) {
    const float u = static_cast<float>(t + 1) * inv;
    const int64_t w = (t + ringPos_) & mask;
    ring[w] = in[t];
    const float ul = tap(w, dl0 + ddl * u);
    const TALVENShadowFilter fl = glide(fl0, to.shadowLeft, u);
    const float vl = fl.b0 * ul + fl.b1 * xl - fl.a1 * yl;
    xl = ul;
    yl = vl;
    const float ur = tap(w, dr0 + ddr * u);
    const TALVENShadowFilter fr = glide(fr0, to.shadowRight, u);
    const float vr = fr.b0 * ur + fr.b1 * xr - fr.a1 * yr;
    xr = ur;
    yr = vr;
    left[t] += vl * (gl0 + dgl * u);
    right[t] += vr * (gr0 + dgr * u);
  }
  xL_[j] = xl, yL_[j] = yl, xR_[j] = xr, yR_[j] = yr;
  dlyL_[j] = to.delayLeft;
  dlyR_[j] = to.delayRight;
  shadowL_[j] = to.shadowLeft;
  shadowR_[j] = to.shadowRight;
  gL_[j] = gR_[j] = to.gain;
  gliding_[j] = false;
}
