#pragma once
// Mid and side of a stereo pair, every step in 32-bit float: mid (l + r) × 0.5,
// side (l − r) × 0.5 and its negation. Shared by the offline stem renderer and
// the live lift; real-time safe, any thread.
#include <cstdint>

inline void midSide(const float* l, const float* r, int64_t frames, float* mid, float* sideL, float* sideR) noexcept {
  for (int64_t i = 0; i < frames; ++i) {
    const float d = l[i] - r[i];
    mid[i] = (l[i] + r[i]) * 0.5f;
    sideL[i] = d * 0.5f;
    sideR[i] = -(d * 0.5f);
  }
}
