#include "mixer/voice_render.h"

#include "mixer/ring_slots.h"
#include "mixer/shared_inputs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <utility>

// The hot loops get an AVX2/FMA clone next to the portable build; the loader
// picks the one the processor runs.
#if defined(TALVEN_KERNEL_CLONES) && defined(__x86_64__)
#define TALVEN_HOT_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TALVEN_HOT_KERNEL
#endif

namespace {

constexpr float mixGainFloor = 0.0001f;

// The Doppler read's fractional delay: a Kaiser-windowed sinc of 12 taps (cut
// off at 0.95 of the Nyquist frequency, β = 5), corrected by the window times
// a cubic in the tap's distance so that, like third-order Lagrange, it is
// exact for cubics (its first four moments are those of the pure delay).
// Lagrange alone, the usual cheap choice, has an error of −27 dB at 10 kHz and
// −13 dB at 16 kHz, so the hi-hats of a moving source came back with a residue
// far above the voice's other errors; these taps match it below 3 kHz and stay
// under −48 dB up to 16 kHz.
constexpr int dopplerTaps = 12;
// Taps at samples i − 5 … i + 6 for a fraction past sample i.
constexpr int dopplerTapsBefore = dopplerTaps / 2 - 1;
constexpr int dopplerHalf = dopplerTaps / 2;
constexpr int dopplerMoments = 4;
// Each tap is read as a polynomial of this degree in the fraction (a Farrow
// structure), fitted to the taps over the whole frame: no table to look up,
// so frames next to each other are read side by side in vector lanes. Degree
// 5 stays within 7.5e-5 of every tap: the read's error stays 18 dB or more
// below that of a table of 1,024 fractions read at the nearest one, at every
// frequency up to 16 kHz, and the fit keeps the four moments, so it stays
// exact for cubics.
constexpr int dopplerDegree = 5;

// Solves the N × N system in m's first N columns for its R right-hand sides
// (the columns after them), by elimination with pivoting; the solutions end
// in those columns.
template <int N, int R>
void solveLinear(double (&m)[N][N + R]) noexcept {
  for (int col = 0; col < N; ++col) {
    int pivot = col;
    for (int r = col + 1; r < N; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    std::swap(m[col], m[pivot]);
    for (int r = 0; r < N; ++r) {
      if (r == col) continue;
      const double ratio = m[r][col] / m[col][col];
      for (int c = col; c < N + R; ++c) m[r][c] -= ratio * m[col][c];
    }
  }
  for (int r = 0; r < N; ++r)
    for (int c = N; c < N + R; ++c) m[r][c] /= m[r][r];
}

// The taps for a read at fraction f past the sample.
void windowedSincTaps(double f, double (&taps)[dopplerTaps]) noexcept {
  constexpr double beta = 5.0, cutoff = 0.95;
  const double norm = std::cyl_bessel_i(0.0, beta);
  double t[dopplerTaps], window[dopplerTaps];
  for (int k = 0; k < dopplerTaps; ++k) {
    t[k] = static_cast<double>(k - dopplerTapsBefore) - f;
    const double x = std::numbers::pi * cutoff * t[k];
    const double edge = 2.0 * t[k] / dopplerTaps;
    window[k] = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - edge * edge))) / norm;
    taps[k] = cutoff * (t[k] == 0.0 ? 1.0 : std::sin(x) / x) * window[k];
  }
  // The correction Σ c_m · window · t^m that gives Σ h · t^n = [n = 0] for
  // n < 4.
  double m[dopplerMoments][dopplerMoments + 1] = {};
  for (int n = 0; n < dopplerMoments; ++n) {
    for (int k = 0; k < dopplerTaps; ++k) {
      const double tn = std::pow(t[k], n);
      for (int c = 0; c < dopplerMoments; ++c) m[n][c] += window[k] * std::pow(t[k], c) * tn;
      m[n][dopplerMoments] -= taps[k] * tn;
    }
    if (n == 0) m[n][dopplerMoments] += 1.0;
  }
  solveLinear<dopplerMoments, 1>(m);
  for (int k = 0; k < dopplerTaps; ++k) {
    double correction = 0;
    for (int c = 0; c < dopplerMoments; ++c) correction += m[c][dopplerMoments] * std::pow(t[k], c);
    taps[k] += correction * window[k];
  }
}

constexpr int readLanes = 8;
using FrameLanes = float __attribute__((vector_size(readLanes * sizeof(float))));
using WholeLanes = int32_t __attribute__((vector_size(readLanes * sizeof(int32_t))));

// Tap k (k < 6) at fraction f is Σ_d weight[d][k] · (f − ½)^d, fitted by least
// squares over 1,025 fractions. The window is symmetric about the read's
// midpoint, so tap 11 − k at f is tap k at 1 − f: the same polynomial in
// ½ − f, and only half the taps are kept. Each weight fills a vector of
// frames, which the read multiplies as it stands.
struct DopplerFarrow {
  FrameLanes weight[dopplerDegree + 1][dopplerHalf];
  DopplerFarrow() noexcept {
    constexpr int fractions = 1025;
    double normal[dopplerDegree + 1][dopplerDegree + 1 + dopplerHalf] = {};
    for (int q = 0; q < fractions; ++q) {
      const double f = static_cast<double>(q) / (fractions - 1);
      double taps[dopplerTaps];
      windowedSincTaps(f, taps);
      double power[2 * dopplerDegree + 1];
      power[0] = 1.0;
      for (int d = 1; d <= 2 * dopplerDegree; ++d) power[d] = power[d - 1] * (f - 0.5);
      for (int d = 0; d <= dopplerDegree; ++d) {
        for (int e = 0; e <= dopplerDegree; ++e) normal[d][e] += power[d + e];
        for (int k = 0; k < dopplerHalf; ++k) normal[d][dopplerDegree + 1 + k] += power[d] * taps[k];
      }
    }
    solveLinear<dopplerDegree + 1, dopplerHalf>(normal);
    for (int d = 0; d <= dopplerDegree; ++d)
      for (int k = 0; k < dopplerHalf; ++k)
        weight[d][k] = FrameLanes{} + static_cast<float>(normal[d][dopplerDegree + 1 + k]);
  }
};
// Made before main: the render thread only reads it.
const DopplerFarrow dopplerFarrow;

// Where the read's twelve samples come from, each handing sample k to a
// value of the read's type: an array (one frame), or for eight frames side
// by side a run of samples, lane i starting i samples on, with the lanes of
// `further` one sample further still.
struct TapArray {
  const float* s;
  void at(int k, float& v) const noexcept { v = s[k]; }
};
struct TapRun {
  const float* base;
  void at(int k, FrameLanes& v) const noexcept { std::memcpy(&v, base + k, sizeof v); }
};
struct SteppedTapRun {
  const float* base;
  WholeLanes further;
  void at(int k, FrameLanes& v) const noexcept {
    FrameLanes here, next;
    std::memcpy(&here, base + k, sizeof here);
    std::memcpy(&next, base + k + 1, sizeof next);
    v = further ? next : here;
  }
};

// One read from the twelve taps' samples at u = f − ½ (f the fraction past
// sample 5): the even powers of u weigh the sums of taps k and 11 − k, the
// odd ones their differences, and the polynomial in u is summed in pairs of
// powers (Estrin's scheme) for a shorter chain of dependent steps. V is a
// float or a vector of frames, each lane its own read.
template <typename V, typename Taps>
inline void farrowRead(const Taps& taps, const V& u, V& read) noexcept {
  static_assert(dopplerDegree == 5, "the polynomial is summed as three pairs of powers");
  V sum[dopplerDegree + 1] = {};
#pragma GCC unroll 6
  for (int k = 0; k < dopplerHalf; ++k) {
    V near, far;
    taps.at(k, near);
    taps.at(dopplerTaps - 1 - k, far);
    const V even = near + far, odd = near - far;
#pragma GCC unroll 6
    for (int d = 0; d <= dopplerDegree; ++d) {
      const FrameLanes& w = dopplerFarrow.weight[d][k];
      if constexpr (std::is_same_v<V, float>) {
        sum[d] += w[0] * (d % 2 == 0 ? even : odd);
      } else {
        sum[d] += w * (d % 2 == 0 ? even : odd);
      }
    }
  }
  const V u2 = u * u;
  read = (sum[0] + sum[1] * u) + u2 * ((sum[2] + sum[3] * u) + u2 * (sum[4] + sum[5] * u));
}

// Lane by lane, the smaller and the larger of least and least', most and
// most'.
inline void halvedExtremes(WholeLanes& least, WholeLanes& most, const WholeLanes& otherLeast,
                           const WholeLanes& otherMost) noexcept {
  least = otherLeast < least ? otherLeast : least;
  most = otherMost > most ? otherMost : most;
}

// How a group of frames of the Doppler read is read: side by side from one
// run of samples, side by side with the later lanes one sample further on, or
// frame by frame.
enum class GroupRead : uint8_t { sideBySide, stepped, frameByFrame };

// Block frames [j0, j1) of a Doppler voice: frame j reads content position
// r + j − delay(j), from samples that exist in [lo, hi) (silence elsewhere).
// Runs of 64 frames: the run's first offset j − delay(j) is split into whole
// frames and a fraction before r is added (exact at any distance into the
// content), and the run's other frames follow from it by the delay's Taylor
// expansion, which the cubic makes exact, taken in floats (the change over a
// run is small); a lane whose position passes a whole frame reads its samples
// one further on. Groups of eight frames whose taps all lie inside [lo, hi)
// are read side by side; the others (a voice starting or ending, a delay that
// moves more than a frame within the group or more than a run within the run,
// an offset of 2^30 frames or more, or no number, which reads silence) frame
// by frame. The positions of a run's eight groups are found before any of
// them is read, so that neither loop waits on the other's chain of steps.
TALVEN_HOT_KERNEL
void dopplerRead(const float* __restrict samples, int64_t lo, int64_t hi, int64_t r, const TALVENDelayPiece& piece,
                 int j0, int j1, float* __restrict out) noexcept {
  constexpr double reach = 1 << 30;
  constexpr int groups = 8, run = groups * readLanes;
  constexpr double last = run - 1;
  constexpr FrameLanes lane = {0, 1, 2, 3, 4, 5, 6, 7};
  GroupRead how[groups];
  int64_t first[groups];
  FrameLanes u[groups];
  WholeLanes further[groups];
  for (int a = j0; a < j1; a += run) {
    const int count = std::min(groups, (j1 - a + readLanes - 1) / readLanes);
    const double u0 = static_cast<double>(a - piece.start);
    const double offset = static_cast<double>(a) - piece.at(u0);
    const double whole = std::floor(offset);
    const double slope = (3.0 * piece.c3 * u0 + 2.0 * piece.c2) * u0 + piece.c1;
    const double bend = 3.0 * piece.c3 * u0 + piece.c2;
    // The delay moves by less than a run over the run.
    const bool steady = std::fabs(whole) < reach && std::fabs(slope) * last + std::fabs(bend) * last * last +
                                                        std::fabs(piece.c3) * last * last * last <
                                                    static_cast<double>(run);
    const auto fraction = static_cast<float>(offset - whole);
    const auto slopeF = static_cast<float>(slope), bendF = static_cast<float>(bend);
    const auto curveF = static_cast<float>(piece.c3);
    for (int g = 0; g < count; ++g) {
      how[g] = GroupRead::frameByFrame;
      if (!steady) continue;
      // Lane i's position past sample whole + g · 8 + i, and the whole
      // frames it passes.
      const FrameLanes t = lane + static_cast<float>(g * readLanes);
      const FrameLanes position = fraction - t * (slopeF + t * (bendF + t * curveF));
      WholeLanes step = __builtin_convertvector(position, WholeLanes);
      step += position < __builtin_convertvector(step, FrameLanes);  // towards −∞: a mask is −1
      u[g] = position - __builtin_convertvector(step, FrameLanes) - 0.5f;
      WholeLanes least = step, most = step;
      halvedExtremes(least, most, __builtin_shufflevector(least, least, 4, 5, 6, 7, 0, 1, 2, 3),
                     __builtin_shufflevector(most, most, 4, 5, 6, 7, 0, 1, 2, 3));
      halvedExtremes(least, most, __builtin_shufflevector(least, least, 2, 3, 0, 1, 6, 7, 4, 5),
                     __builtin_shufflevector(most, most, 2, 3, 0, 1, 6, 7, 4, 5));
      halvedExtremes(least, most, __builtin_shufflevector(least, least, 1, 0, 3, 2, 5, 4, 7, 6),
                     __builtin_shufflevector(most, most, 1, 0, 3, 2, 5, 4, 7, 6));
      first[g] = r + static_cast<int64_t>(whole) + g * readLanes + least[0] - dopplerTapsBefore;
      further[g] = step > least;
      // The lanes' loads reach readLanes + dopplerTaps samples from the first.
      if (most[0] - least[0] <= 1 && first[g] >= lo && first[g] + readLanes + dopplerTaps <= hi)
        how[g] = most[0] == least[0] ? GroupRead::sideBySide : GroupRead::stepped;
    }
    for (int g = 0; g < count; ++g) {
      const int j = a + g * readLanes, n = std::min(readLanes, j1 - j);
      if (how[g] != GroupRead::frameByFrame) {
        FrameLanes v;
        if (how[g] == GroupRead::sideBySide) {
          farrowRead(TapRun{samples + first[g]}, u[g], v);
        } else {
          farrowRead(SteppedTapRun{samples + first[g], further[g]}, u[g], v);
        }
        if (n == readLanes) {
          std::memcpy(out + j, &v, sizeof v);
        } else {
          for (int t = 0; t < n; ++t) out[j + t] = v[t];
        }
        continue;
      }
      for (int t = 0; t < n; ++t) {
        const double at = static_cast<double>(j + t) - piece.at(static_cast<double>(j + t - piece.start));
        const double w = std::floor(at);
        if (!(std::fabs(w) < reach)) {
          out[j + t] = 0.0f;
          continue;
        }
        const int64_t tap = r + static_cast<int64_t>(w) - dopplerTapsBefore;
        float s[dopplerTaps];
        for (int q = 0; q < dopplerTaps; ++q) s[q] = tap + q >= lo && tap + q < hi ? samples[tap + q] : 0.0f;
        farrowRead(TapArray{s}, static_cast<float>(at - w) - 0.5f, out[j + t]);
      }
    }
  }
}

// dst[j] += g × src[j] for a run of n frames entering the block at `offset`,
// with g ramping from `from` (before frame 0 of the block) to `to` at block
// frame rampFrames − 1 and staying there.
TALVEN_HOT_KERNEL
void accumulateRamp(float* __restrict dst, const float* __restrict src, int n, float from, float to, int offset,
                    int rampFrames) noexcept {
  const int ramped = from == to ? 0 : std::clamp(rampFrames - offset, 0, n);
  if (ramped > 0) {
    const float step = (to - from) / static_cast<float>(rampFrames);
    const float start = from + step * static_cast<float>(offset);
    for (int j = 0; j < ramped; ++j) dst[j] += (start + step * static_cast<float>(j + 1)) * src[j];
  }
  for (int j = ramped; j < n; ++j) dst[j] += to * src[j];
}

// accumulateRamp for four channels at once, with the same arithmetic (a gain
// that does not move gives the same products through the ramp's formula): the
// frame and its ramp position are loaded and converted once for the four.
TALVEN_HOT_KERNEL
void accumulateRampFour(float* __restrict d0, float* __restrict d1, float* __restrict d2, float* __restrict d3,
                        const float* __restrict src, int n, const float* from, const float* to, int offset,
                        int rampFrames) noexcept {
  float start[4], step[4];
  for (int c = 0; c < 4; ++c) {
    step[c] = from[c] == to[c] ? 0.0f : (to[c] - from[c]) / static_cast<float>(rampFrames);
    start[c] = from[c] + step[c] * static_cast<float>(offset);
  }
  const int ramped = std::clamp(rampFrames - offset, 0, n);
  for (int j = 0; j < ramped; ++j) {
    const auto at = static_cast<float>(j + 1);
    d0[j] += (start[0] + step[0] * at) * src[j];
    d1[j] += (start[1] + step[1] * at) * src[j];
    d2[j] += (start[2] + step[2] * at) * src[j];
    d3[j] += (start[3] + step[3] * at) * src[j];
  }
  for (int j = ramped; j < n; ++j) {
    d0[j] += to[0] * src[j];
    d1[j] += to[1] * src[j];
    d2[j] += to[2] * src[j];
    d3[j] += to[3] * src[j];
  }
}

// Two voices into four channels in one pass over the frames [j0, j1): frame
// j gets the first voice's frame at gain startA + stepA · (j + 1) and then the
// second's at startB + stepB · (j + 1), which are accumulateRamp's products
// (a gain held over the frames is its value with step 0), added in the order
// two passes would add them.
TALVEN_HOT_KERNEL
void accumulatePairFour(float* __restrict d0, float* __restrict d1, float* __restrict d2, float* __restrict d3,
                        const float* __restrict a, const float* __restrict b, int j0, int j1, const float* startA,
                        const float* stepA, const float* startB, const float* stepB) noexcept {
  for (int j = j0; j < j1; ++j) {
    const auto at = static_cast<float>(j + 1);
    d0[j] = (d0[j] + (startA[0] + stepA[0] * at) * a[j]) + (startB[0] + stepB[0] * at) * b[j];
    d1[j] = (d1[j] + (startA[1] + stepA[1] * at) * a[j]) + (startB[1] + stepB[1] * at) * b[j];
    d2[j] = (d2[j] + (startA[2] + stepA[2] * at) * a[j]) + (startB[2] + stepB[2] * at) * b[j];
    d3[j] = (d3[j] + (startA[3] + stepA[3] * at) * a[j]) + (startB[3] + stepB[3] * at) * b[j];
  }
}

// The magnitude's bit pattern orders like the magnitude itself (and a NaN above
// infinity), so the search is an integer maximum the compiler vectorises.
TALVEN_HOT_KERNEL
float peakOf(const float* __restrict x, int n) noexcept {
  uint32_t m = 0;
  for (int j = 0; j < n; ++j) {
    const uint32_t a = std::bit_cast<uint32_t>(x[j]) & 0x7fff'ffffu;
    m = a > m ? a : m;
  }
  return std::bit_cast<float>(m);
}

}  // namespace

// tanh as a ratio of an odd polynomial of degree 13 and an even one of degree
// 6 over [−7.9, 7.9], and ±1 beyond: within 4e-7 of tanh everywhere, ±1 at the
// infinities, NaN for NaN, and free of any call, so the loop vectorises.
TALVEN_HOT_KERNEL
void softClip(const float* src, float* dst, int n, float gain) noexcept {
  constexpr float edge = 7.90531110763549805f;
  for (int j = 0; j < n; ++j) {
    const float v = gain * src[j];
    const float x = v < -edge ? -edge : (v > edge ? edge : v);
    const float x2 = x * x;
    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    dst[j] = p * x / q;
  }
}

float voiceFadeGain(int64_t pos, const TALVENVoiceJob& job) noexcept {
  const TALVENVoicePlayback& p = job.playback;
  if (p.fadeInFrames < 1 && p.fadeOutFrames < 1) return 1.0f;
  const int64_t end = voiceContentEnd(p.frameCount, p.trimEndFrames);
  const int64_t length = std::max<int64_t>(end - p.trimStartFrames, 1);
  float v = 1.0f;
  if (p.fadeInFrames >= 1 && pos < p.fadeInFrames) {
    const double w = std::min(static_cast<double>(std::max<int64_t>(pos, 0)) /
                                  static_cast<double>(p.fadeInFrames), 1.0);
    v = fadeCurveGain(p.fadeInCurve, static_cast<float>(w));
  }
  if (p.fadeOutFrames >= 1 && length - p.fadeOutFrames < pos) {
    const double w = std::clamp(static_cast<double>(pos - (length - p.fadeOutFrames)) /
                                    static_cast<double>(p.fadeOutFrames), 0.0, 1.0);
    v = std::min(v, 1.0f - fadeCurveGain(p.fadeOutCurve, static_cast<float>(w)));
  }
  return std::clamp(v, 0.0f, 1.0f);
}

VoiceBlockRead readVoiceBlock(const TALVENVoiceJob& job, int64_t P, int frames,
                              float* scratch) noexcept {
  const TALVENVoicePlayback& p = job.playback;
  VoiceBlockRead read;
  if (p.streamRing != nullptr) {
    read.mixed = true;
    const int64_t L = p.streamRingFrames;
    // The whole block must lie inside the valid window, and a block can never
    // need more frames than the ring holds.
    if (L < 1 || frames > L || P < job.validFrom || job.validTo < P + frames) return read;
    const int64_t start = P % L;
    const int first = static_cast<int>(std::min<int64_t>(L - start, frames));
    for (int j = 0; j < first; ++j) scratch[j] = loadRingSlot(p.streamRing + start + j);
    for (int j = first; j < frames; ++j) scratch[j] = loadRingSlot(p.streamRing + (j - first));
    if (p.streamVF && p.streamVT &&
        !windowStillHolds(*p.streamVF, *p.streamVT, job.validFrom, P, frames))
      return read;
    read.frames = scratch;
    read.count = frames;
    read.peak = peakOf(scratch, first);
    return read;
  }
  if (p.samples == nullptr || p.frameCount < 1) return read;
  read.mixed = true;
  const int64_t end = voiceContentEnd(p.frameCount, p.trimEndFrames);
  const int64_t trimStart = p.trimStartFrames;
  const int64_t r = P - p.offsetFrames + trimStart;
  if (!job.doppler) {
    if (r >= end) return read;
    const int64_t j0 = std::max<int64_t>(trimStart - r, 0);
    const int64_t j1 = std::min<int64_t>(end - r, frames);
    if (j1 <= j0) return read;
    read.frames = p.samples + (r + j0);
    read.count = static_cast<int>(j1 - j0);
    read.destOffset = static_cast<int>(j0);
    read.peak = peakOf(read.frames, read.count);
    return read;
  }
  // Doppler: the whole block, content position r + j − delay(j). A block the
  // delayed read cannot reach (the content over, or not begun) reads nothing.
  static constexpr TALVENDelayBlock still{{}, 1};
  const TALVENDelayBlock& delay = job.delay.count > 0 ? job.delay : still;
  double least = delay.at(frames - 1), most = least;
  for (int i = 0; i < delay.count; ++i) {
    const double d = delay.pieces[static_cast<size_t>(i)].c0;
    least = std::min(least, d);
    most = std::max(most, d);
  }
  constexpr double margin = 64.0;  // the pieces bend between their ends by far less
  const auto rd = static_cast<double>(r);
  if (!(rd - most - margin < static_cast<double>(end) && rd + frames - least + margin > static_cast<double>(trimStart)))
    return read;
  for (int i = 0; i < delay.count; ++i) {
    const TALVENDelayPiece& piece = delay.pieces[static_cast<size_t>(i)];
    const int j1 = i + 1 < delay.count ? delay.pieces[static_cast<size_t>(i + 1)].start : frames;
    dopplerRead(p.samples, trimStart, end, r, piece, std::clamp(piece.start, 0, frames), std::clamp(j1, 0, frames),
                scratch);
  }
  read.frames = scratch;
  read.count = frames;
  read.peak = peakOf(scratch, frames);
  return read;
}

namespace {

// The output channels a voice reaches this block (its gain above the floor
// at either end) and their gains before and after the ramp.
struct VoiceChannels {
  float* planes[mixerChannelCount];
  int channel[mixerChannelCount];
  float from[mixerChannelCount], to[mixerChannelCount];
  int count = 0;
  VoiceChannels(float* const* dst, int channels, float fade, const TALVENVoiceJob& job, int destOffset) noexcept {
    for (int k = 0; k < std::min(channels, mixerChannelCount); ++k) {
      from[count] = fade * job.gainFrom[static_cast<size_t>(k)];
      to[count] = fade * job.gainTo[static_cast<size_t>(k)];
      if (!(from[count] > mixGainFloor) && !(to[count] > mixGainFloor)) continue;
      channel[count] = k;
      planes[count++] = dst[k] + destOffset;
    }
  }
};

// accumulateVoice's mix of one voice into the listed planes.
void accumulatePlanes(float* const* planes, int count, const float* from, const float* to, const VoiceBlockRead& read,
                      int ramp) noexcept {
  int c = 0;
  for (; c + 4 <= count; c += 4)
    accumulateRampFour(planes[c], planes[c + 1], planes[c + 2], planes[c + 3], read.frames, read.count, from + c,
                       to + c, read.destOffset, ramp);
  for (; c < count; ++c) accumulateRamp(planes[c], read.frames, read.count, from[c], to[c], read.destOffset, ramp);
}

// A list of planes with the gains a voice mixes into each.
struct PlaneGains {
  float* planes[mixerChannelCount];
  float from[mixerChannelCount], to[mixerChannelCount];
  int count = 0;
  void add(const VoiceChannels& voice, int i) noexcept {
    planes[count] = voice.planes[i];
    from[count] = voice.from[i];
    to[count++] = voice.to[i];
  }
};

// The gain's change per frame over a ramp of rampFrames frames, as
// accumulateRampFour takes it (0 for a gain that does not move).
inline float rampStep(float from, float to, int rampFrames) noexcept {
  return from == to || rampFrames < 1 ? 0.0f : (to - from) / static_cast<float>(rampFrames);
}

}  // namespace

int accumulateVoice(float* const* dst, int channels, int blockFrames, float fade, const TALVENVoiceJob& job,
                    const VoiceBlockRead& read) noexcept {
  if (read.count < 1) return 0;
  const VoiceChannels mix(dst, channels, fade, job, read.destOffset);
  accumulatePlanes(mix.planes, mix.count, mix.from, mix.to, read, std::min(job.gainRampFrames, blockFrames));
  return mix.count;
}

void accumulateVoicePair(float* const* dst, int channels, int blockFrames, const VoiceMix& first,
                         const VoiceMix& second) noexcept {
  if (first.read.count != blockFrames || second.read.count != blockFrames) {
    accumulateVoice(dst, channels, blockFrames, first.fade, first.job, first.read);
    accumulateVoice(dst, channels, blockFrames, second.fade, second.job, second.read);
    return;
  }
  const VoiceChannels a(dst, channels, first.fade, first.job, 0), b(dst, channels, second.fade, second.job, 0);
  const int rampA = std::min(first.job.gainRampFrames, blockFrames), rampB = std::min(second.job.gainRampFrames, blockFrames);
  // The channels both voices reach, mixed four at a time in one pass; the
  // others (and the last one to three shared ones) as accumulateVoice mixes
  // them, the first voice before the second.
  PlaneGains onlyA, onlyB, sharedA, sharedB;
  for (int i = 0, q = 0; i < a.count || q < b.count;) {
    if (q == b.count || (i < a.count && a.channel[i] < b.channel[q])) {
      onlyA.add(a, i++);
    } else if (i == a.count || b.channel[q] < a.channel[i]) {
      onlyB.add(b, q++);
    } else {
      sharedA.add(a, i++);
      sharedB.add(b, q++);
    }
  }
  const int both = sharedA.count, fused = both - both % 4;
  // Frames [0, first end) ramp both voices, then the one whose ramp is the
  // longer, then neither.
  const int ends[3] = {std::clamp(std::min(rampA, rampB), 0, blockFrames),
                       std::clamp(std::max(rampA, rampB), 0, blockFrames), blockFrames};
  for (int c = 0; c < fused; c += 4) {
    float stepA[4], stepB[4];
    constexpr float still[4] = {};
    for (int k = 0; k < 4; ++k) {
      stepA[k] = rampStep(sharedA.from[c + k], sharedA.to[c + k], rampA);
      stepB[k] = rampStep(sharedB.from[c + k], sharedB.to[c + k], rampB);
    }
    for (int e = 0, j0 = 0; e < 3; j0 = ends[e++]) {
      const bool rampsA = j0 < rampA, rampsB = j0 < rampB;
      accumulatePairFour(sharedA.planes[c], sharedA.planes[c + 1], sharedA.planes[c + 2], sharedA.planes[c + 3],
                         first.read.frames, second.read.frames, j0, ends[e],
                         rampsA ? sharedA.from + c : sharedA.to + c, rampsA ? stepA : still,
                         rampsB ? sharedB.from + c : sharedB.to + c, rampsB ? stepB : still);
    }
  }
  for (int c = fused; c < both; ++c) {
    accumulateRamp(sharedA.planes[c], first.read.frames, blockFrames, sharedA.from[c], sharedA.to[c], 0, rampA);
    accumulateRamp(sharedB.planes[c], second.read.frames, blockFrames, sharedB.from[c], sharedB.to[c], 0, rampB);
  }
  accumulatePlanes(onlyA.planes, onlyA.count, onlyA.from, onlyA.to, first.read, rampA);
  accumulatePlanes(onlyB.planes, onlyB.count, onlyB.from, onlyB.to, second.read, rampB);
}

float peakMagnitude(const float* x, int n) noexcept { return peakOf(x, n); }
