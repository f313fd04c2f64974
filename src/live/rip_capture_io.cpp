/*
 * Runs on the capture thread: splits a period into pieces, checks the rings, meters each channel
 * and pushes the piece on. A period of 10,000 frames becomes pieces of 4,096, 4,096 and 1,808.
 */
#include "live/rip_capture_io.h"

#include <algorithm>
#include <cmath>

RipCaptureIO::RipCaptureIO(std::vector<int64_t> meterChannels, int64_t deviceChannels, std::atomic<float>* levels,
                           std::atomic<uint64_t>& overruns, std::atomic<uint64_t>& lateCycles,
                           std::atomic<uint64_t>& nonFinite)
    : meterChannels_(std::move(meterChannels)),
      rings_(size_t(deviceChannels), nullptr),
      levels_(levels),
      overruns_(overruns),
      lateCycles_(lateCycles),
      nonFinite_(nonFinite),
      finite_(maxFrames) {}

void RipCaptureIO::captureBlock(const float* const* planes, uint32_t channels, uint32_t frames) noexcept {
  for (uint32_t offset = 0; offset < frames; offset += maxFrames) {
    const uint32_t n = std::min(maxFrames, frames - offset);
    bool fits = true;
    // Every ring is asked before any is filled; a check per push could leave a piece in some files
    // and not in others.
    for (const RipChannelRing* ring : rings_) fits = fits && (!ring || ring->room() >= n);
    if (!fits) overruns_.fetch_add(1, std::memory_order_relaxed);
    // Only channels in this list reach their ring, so a recorded channel has to be metered too.
    // The level is stored even when the piece is dropped.
    for (const int64_t c : meterChannels_) {
      if (c >= int64_t(channels) || !planes[c]) continue;
      const float* s = planes[c] + offset;
      float peak = 0.0f;
      bool finite = true;
      for (uint32_t i = 0; i < n; ++i) {
        peak = std::max(peak, std::fabs(s[i]));
        finite = finite && std::isfinite(s[i]);
      }
      // The port's buffer is not ours to change: the piece goes on as a copy.
      if (!finite) {
        uint64_t replaced = 0;
        // An infinite sample may have raised the first peak, so it is measured again on the
        // cleaned copy.
        peak = 0.0f;
        for (uint32_t i = 0; i < n; ++i) {
          const bool ok = std::isfinite(s[i]);
          finite_[i] = ok ? s[i] : 0.0f;
          replaced += ok ? 0 : 1;
          peak = std::max(peak, std::fabs(finite_[i]));
        }
        nonFinite_.fetch_add(replaced, std::memory_order_relaxed);
        s = finite_.data();
      }
      levels_[c].store(peak, std::memory_order_relaxed);
      if (fits && rings_[size_t(c)]) rings_[size_t(c)]->push(s, n);
    }
  }
}
