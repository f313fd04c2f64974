#include "analysis/true_peak.h"

#include "platform/memory_reuse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr int kTaps = TALVENTruePeakKernel::taps;
constexpr int kPhases = TALVENTruePeakKernel::phases;

float scalarWindowPeak(const float* x, const float* r) {
  float best = 0;
  for (int p = 0; p < kPhases; ++p) {
    float acc = 0;
    for (int m = 0; m < kTaps; ++m) acc += x[m] * r[p * kTaps + m];
    best = std::max(best, std::fabs(acc));
  }
  return best;
}

typedef float v8 __attribute__((vector_size(32)));

// Largest |y| over `windows` consecutive window starts of x (x holds windows + 47
// samples) and all four phases. Sixteen window starts at a time share each input
// load and keep eight independent sums in flight.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
float windowsPeak(const float* x, int64_t windows, const float* r) noexcept {
  v8 best{};
  int64_t k = 0;
  for (; k + 16 <= windows; k += 16) {
    v8 a0{}, a1{}, a2{}, a3{}, b0{}, b1{}, b2{}, b3{};
    for (int m = 0; m < kTaps; ++m) {
      v8 xa, xb;
      std::memcpy(&xa, x + k + m, sizeof xa);
      std::memcpy(&xb, x + k + 8 + m, sizeof xb);
      a0 += xa * r[m];
      a1 += xa * r[kTaps + m];
      a2 += xa * r[2 * kTaps + m];
      a3 += xa * r[3 * kTaps + m];
      b0 += xb * r[m];
      b1 += xb * r[kTaps + m];
      b2 += xb * r[2 * kTaps + m];
      b3 += xb * r[3 * kTaps + m];
    }
    for (v8 y : {a0, a1, a2, a3, b0, b1, b2, b3}) {
      y = y < 0 ? -y : y;
      best = best > y ? best : y;
    }
  }
  float peak = 0;
  for (int i = 0; i < 8; ++i) peak = std::max(peak, best[i]);
  for (; k < windows; ++k) peak = std::max(peak, scalarWindowPeak(x + k, r));
  return peak;
}

}  // namespace

TALVENTruePeakKernel truePeakKernel() {
  TALVENTruePeakKernel kernel;
  const double pi = std::numbers::pi;
  for (int p = 0; p < kPhases; ++p) {
    for (int n = 0; n < kTaps; ++n) {
      const double t = n - 23 - p / 4.0;
      const double sinc = std::fabs(t) < 1e-9 ? 1.0 : std::sin(pi * t) / (pi * t);
      const double w = 0.42 - 0.5 * std::cos(2 * pi * n / 47.0) + 0.08 * std::cos(4 * pi * n / 47.0);
      kernel.h[p][n] = static_cast<float>(w * sinc);
    }
  }
  for (int p = 0; p < kPhases; ++p)
    for (int m = 0; m < kTaps; ++m) kernel.reversed[p * kTaps + m] = kernel.h[p][kTaps - 1 - m];
  return kernel;
}

float truePeakBlock(const float* block, int64_t n, TALVENTruePeakTail& tail,
                    const TALVENTruePeakKernel& kernel) noexcept {
  if (n <= 0) return 0;
  const float* r = kernel.reversed.data();
  const int64_t t = tail.count;
  const int64_t total = t + n;
  // The samples are points of the waveform too: the centre tap of phase 0 is
  // the window's value there (0.998, not 1), so the interpolation alone would
  // read a lone full-scale sample 0.016 dB low.
  float peak = 0;
  for (int64_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(block[i]));

  if (total > kTaps) {
    const int64_t windows = total - kTaps;
    // Windows that begin in the tail: scored on the tail joined to the block's head.
    const int64_t joined = std::min<int64_t>(t, windows);
    if (joined > 0) {
      float x[2 * kTaps];
      const int64_t head = std::min<int64_t>(n, kTaps - 1);
      std::copy_n(tail.samples.data(), t, x);
      std::copy_n(block, head, x + t);
      peak = std::max(peak, windowsPeak(x, joined, r));
    }
    // Windows that lie wholly inside the block.
    if (windows > joined) peak = std::max(peak, windowsPeak(block, windows - joined, r));
  }

  // The new tail: the last 48 samples of tail followed by block.
  if (n >= kTaps) {
    std::copy_n(block + n - kTaps, kTaps, tail.samples.data());
    tail.count = kTaps;
  } else {
    const int64_t keep = std::min<int64_t>(t, kTaps - n);
    std::memmove(tail.samples.data(), tail.samples.data() + t - keep, keep * sizeof(float));
    std::copy_n(block, n, tail.samples.data() + keep);
    tail.count = static_cast<int>(keep + n);
  }
  return peak;
}

float truePeakFlush(TALVENTruePeakTail tail, const TALVENTruePeakKernel& kernel) noexcept {
  static constexpr std::array<float, kTaps - 1> zeros{};
  return truePeakBlock(zeros.data(), zeros.size(), tail, kernel);
}

float bufferTruePeakDB(const float* interleaved, int64_t samples, int64_t channels) {
  if (samples <= 0 || channels <= 0) return -120.0f;
  const TALVENTruePeakKernel kernel = truePeakKernel();
  const int64_t frames = samples / channels;
  std::vector<float> channel = largeFloatBuffer(static_cast<size_t>(frames));
  float best = 0;
  for (int64_t c = 0; c < channels; ++c) {
    for (int64_t i = 0; i < frames; ++i) channel[i] = interleaved[i * channels + c];
    TALVENTruePeakTail tail;
    best = std::max(best, truePeakBlock(channel.data(), frames, tail, kernel));
    best = std::max(best, truePeakFlush(tail, kernel));
  }
  return best > 1e-7f ? static_cast<float>(20.0 * std::log10(best)) : -120.0f;
}
