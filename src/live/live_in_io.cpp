/*
 * Turns the buffers of a capture cycle into one interleaved block of finite samples, updates the
 * peak statistics and calls the consumer. JACK planes are first wrapped as one-channel buffers and
 * then take the same path as a ready-made buffer list. Memory is allocated at construction, so the
 * capture thread just fills it. The statistics are relaxed atomics that the main thread may read
 * at any time.
 */
#include "live/live_in_io.h"

#include <algorithm>
#include <cmath>

// At least one channel is assumed, so no array is empty. The sizes are declared before the arrays
// in the class, which the initialisers depend on.
TALVENLiveInIO::TALVENLiveInIO(int64_t channels)
    : ilvCap_(size_t(std::max<int64_t>(channels, 1)) * size_t(maxFrames)),
      ilv_(new float[ilvCap_]()),
      chPeakCount_(size_t(std::max<int64_t>(channels, 1))),
      chPeaks_(new std::atomic<float>[chPeakCount_]),
      planeList_(new TALVENInputBuffer[chPeakCount_]) {
  for (size_t c = 0; c < chPeakCount_; ++c) chPeaks_[c].store(0.0f, std::memory_order_relaxed);
  for (auto& level : levels_) level.store(0.0f, std::memory_order_relaxed);
}

namespace {

// The largest magnitude of one channel of an interleaved block.
float stridedPeak(const float* samples, size_t stride, size_t frames) noexcept {
  float peak = 0.0f;
  for (size_t k = 0; k < frames; ++k) peak = std::max(peak, std::fabs(samples[k * stride]));
  return peak;
}

// n samples copied with `stride` between the stored ones, each non-finite one
// as 0; the count of those.
size_t copyFinite(const float* from, size_t n, float* into, size_t stride) noexcept {
  size_t replaced = 0;
  for (size_t k = 0; k < n; ++k) {
    const float x = from[k];
    const bool finite = std::isfinite(x);
    into[k * stride] = finite ? x : 0.0f;
    replaced += finite ? 0 : 1;
  }
  return replaced;
}

}  // namespace

void TALVENLiveInIO::handleIO(const TALVENInputBuffer* buffers, size_t count) noexcept {
  if (count == 0 || !buffers[0].data) return;
  const float* samples = nullptr;
  size_t c = 0, n = 0;
  size_t replaced = 0;
  if (buffers[0].channels > 1) {
    c = buffers[0].channels;
    // The division drops an incomplete last frame: 4,096 bytes of two channels are 512 frames.
    n = std::min<size_t>(buffers[0].bytes / (sizeof(float) * c), size_t(maxFrames));
    if (n == 0) return;
    samples = buffers[0].data;
    // The device's own buffer is not ours to change: a block holding a
    // non-finite sample goes on as a copy.
    if (!std::all_of(samples, samples + c * n, [](float x) { return std::isfinite(x); })) {
      if (ilvCap_ < c * n) return;
      replaced = copyFinite(samples, c * n, ilv_.get(), 1);
      samples = ilv_.get();
    }
  } else {
    c = count;
    // The first buffer sets the block length for all channels; longer ones are cut to it.
    n = std::min<size_t>(buffers[0].bytes / sizeof(float), size_t(maxFrames));
    if (n == 0 || ilvCap_ < c * n) return;
    for (size_t i = 0; i < c; ++i) {
      if (!buffers[i].data) continue;
      const size_t own = std::min<size_t>(n, buffers[i].bytes / sizeof(float));
      float* into = ilv_.get() + i;
      replaced += copyFinite(buffers[i].data, own, into, c);
      // The buffer is reused from cycle to cycle, so the tail of a short channel would otherwise
      // hold old samples.
      for (size_t k = own; k < n; ++k) into[k * c] = 0.0f;
    }
    samples = ilv_.get();
  }
  if (replaced > 0) nonFinite_.fetch_add(replaced, std::memory_order_relaxed);
  // A block with more channels than planned skips the statistics but is still counted and
  // delivered.
  if (chPeakCount_ >= c) {
    for (size_t j = 0; j < c; ++j) {
      const float m = stridedPeak(samples + j, c, n);
      // Load and store may be separate steps because the capture thread is the sole writer. These
      // peaks only rise, while levels_ takes the latest block's peak of the first two channels.
      if (m > chPeaks_[j].load(std::memory_order_relaxed)) chPeaks_[j].store(m, std::memory_order_relaxed);
      if (m > peakHold_.load(std::memory_order_relaxed)) peakHold_.store(m, std::memory_order_relaxed);
      if (j < 2) levels_[j].store(m, std::memory_order_relaxed);
    }
  }
  blocks_.fetch_add(1, std::memory_order_relaxed);
  // The pointer is loaded once, so a change on the main thread cannot turn it null between the
  // test and the call. The acquire pairs with the release in setConsumer.
  if (TALVENLiveConsumer* consumer = consumer_.load(std::memory_order_acquire))
    consumer->onBlock(int64_t(n), int64_t(c), samples);
}

void TALVENLiveInIO::captureBlock(const float* const* planes, uint32_t channels, uint32_t frames) noexcept {
  // Planes beyond the constructed channel count are ignored, which keeps planeList_ and the
  // interleave buffer within their sizes.
  const size_t count = std::min<size_t>(channels, chPeakCount_);
  for (size_t i = 0; i < count; ++i) planeList_[i] = {1, uint32_t(frames * sizeof(float)), planes[i]};
  handleIO(planeList_.get(), count);
}

std::array<float, 2> TALVENLiveInIO::levels() const {
  return {levels_[0].load(std::memory_order_relaxed), levels_[1].load(std::memory_order_relaxed)};
}

std::vector<float> TALVENLiveInIO::chPeaks() const {
  std::vector<float> peaks(chPeakCount_);
  for (size_t c = 0; c < chPeakCount_; ++c) peaks[c] = chPeaks_[c].load(std::memory_order_relaxed);
  return peaks;
}
