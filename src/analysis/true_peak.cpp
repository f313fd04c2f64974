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
  for (int p = 1; p < kPhases; ++p) {
    float acc = 0;
    for (int m = 0; m < kTaps; ++m) acc += x[m] * r[p * kTaps + m];
    best = std::max(best, std::fabs(acc));
  }
  return best;
}

typedef float v8 __attribute__((vector_size(32)));

// Window starts scored or passed over together, a multiple of the sixteen the
// routine below takes at a time.
constexpr int64_t kChunk = 64;

// The largest |x| of n samples, or a NaN when one is a NaN or infinite (their
// products with 0 are NaNs), so that a chunk holding one is always scored.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
float largestMagnitude(const float* x, int64_t n) noexcept {
  v8 largest{}, zero{};
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    v8 v;
    std::memcpy(&v, x + i, sizeof v);
    const v8 a = v < 0 ? -v : v;
    largest = largest > a ? largest : a;
    zero += v * 0.0f;
  }
  float m = 0, z = 0;
  for (int lane = 0; lane < 8; ++lane) m = std::max(m, largest[lane]), z += zero[lane];
  for (; i < n; ++i) m = std::max(m, std::fabs(x[i])), z += x[i] * 0.0f;
  return z == 0 ? m : NAN;
}

// The largest |y| of phases 1 to 3 over taps [first, last) for the sixteen
// window starts at x, x + 1 … x + 15. Inlined, so that it is built for the
// caller's processor.
[[gnu::always_inline]] inline float largestSum(const float* x, const float* r, int first, int last) noexcept {
  v8 a1{}, a2{}, a3{}, b1{}, b2{}, b3{};
  for (int m = first; m < last; ++m) {
    v8 xa, xb;
    std::memcpy(&xa, x + m, sizeof xa);
    std::memcpy(&xb, x + 8 + m, sizeof xb);
    a1 += xa * r[kTaps + m];
    a2 += xa * r[2 * kTaps + m];
    a3 += xa * r[3 * kTaps + m];
    b1 += xb * r[kTaps + m];
    b2 += xb * r[2 * kTaps + m];
    b3 += xb * r[3 * kTaps + m];
  }
  v8 best{};
  for (v8 y : {a1, a2, a3, b1, b2, b3}) {
    y = y < 0 ? -y : y;
    best = best > y ? best : y;
  }
  float peak = 0;
  for (int i = 0; i < 8; ++i) peak = std::max(peak, best[i]);
  return peak;
}

// Largest |y| over `windows` consecutive window starts of x (x holds windows + 47
// samples) and phases 1 to 3, or a value at most `floor` where that is so.
// Phase 0 falls on the samples: 0.998 of the centre one (the other taps are
// below 1e-16), never above the sample peak every caller counts, so it is not
// scored. What provably stays at or below floor is not scored either: a chunk
// of windows whose samples are all below floor / bound, then sixteen window
// starts whose central taps' sums, with what the outer taps can add at most,
// stay there. The rest is scored sixteen window starts at a time (sharing each
// input load and keeping six independent sums in flight) with all 48 taps, so
// a scored window gets the same value whatever the floor.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
float windowsPeak(const float* x, int64_t windows, const TALVENTruePeakKernel& kernel, float floor) noexcept {
  const float* r = kernel.reversed.data();
  constexpr int kFirstCentral = kTaps / 2 - TALVENTruePeakKernel::centralTaps / 2;
  float peak = 0;
  for (int64_t chunk = 0; chunk < windows; chunk += kChunk) {
    const int64_t end = std::min(windows, chunk + kChunk);
    if (largestMagnitude(x + chunk, end - chunk + kTaps - 1) * kernel.bound <= floor) continue;
    int64_t k = chunk;
    for (; k + 16 <= end; k += 16) {
      const float central = largestSum(x + k, r, kFirstCentral, kFirstCentral + TALVENTruePeakKernel::centralTaps);
      // A NaN or an infinity among the samples makes the sum a NaN: scored.
      if (central + largestMagnitude(x + k, 16 + kTaps - 1) * kernel.outerBound <= floor) continue;
      peak = std::max(peak, largestSum(x + k, r, 0, kTaps));
      floor = std::max(floor, peak);
    }
    for (; k < end; ++k) peak = std::max(peak, scalarWindowPeak(x + k, r));
    floor = std::max(floor, peak);
  }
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
  // |y| <= sum |h| · max |x| exactly, and the outer taps add at most their
  // share of that sum to the central taps' value. The float sums of 48 and of
  // the central products may each differ from their exact values by as many
  // units of rounding (together below 4e-6 of sum |h| · max |x|): 1e-5 of the
  // whole sum covers them.
  double whole = 0, outer = 0;
  constexpr int firstCentral = kTaps / 2 - TALVENTruePeakKernel::centralTaps / 2;
  for (int p = 1; p < kPhases; ++p) {
    double sum = 0, outside = 0;
    for (int m = 0; m < kTaps; ++m) {
      const double tap = std::fabs(kernel.reversed[p * kTaps + m]);
      sum += tap;
      if (m < firstCentral || m >= firstCentral + TALVENTruePeakKernel::centralTaps) outside += tap;
    }
    whole = std::max(whole, sum);
    outer = std::max(outer, outside);
  }
  kernel.bound = static_cast<float>(whole * (1 + 1e-5));
  kernel.outerBound = static_cast<float>(outer + whole * 1e-5);
  return kernel;
}

float truePeakBlock(const float* block, int64_t n, TALVENTruePeakTail& tail, const TALVENTruePeakKernel& kernel,
                    float floor) noexcept {
  if (n <= 0) return 0;
  const int64_t t = tail.count;
  const int64_t total = t + n;
  // The samples are points of the waveform too: the centre tap of phase 0 is
  // the window's value there (0.998, not 1), so the interpolation alone would
  // read a lone full-scale sample 0.016 dB low.
  float peak = 0;
  for (int64_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(block[i]));
  floor = std::max(floor, peak);

  if (total > kTaps) {
    const int64_t windows = total - kTaps;
    // Windows that begin in the tail: scored on the tail joined to the block's head.
    const int64_t joined = std::min<int64_t>(t, windows);
    if (joined > 0) {
      float x[2 * kTaps];
      const int64_t head = std::min<int64_t>(n, kTaps - 1);
      std::copy_n(tail.samples.data(), t, x);
      std::copy_n(block, head, x + t);
      peak = std::max(peak, windowsPeak(x, joined, kernel, floor));
      floor = std::max(floor, peak);
    }
    // Windows that lie wholly inside the block.
    if (windows > joined) peak = std::max(peak, windowsPeak(block, windows - joined, kernel, floor));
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
