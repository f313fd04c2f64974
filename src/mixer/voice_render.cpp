#include "mixer/voice_render.h"

#include "mixer/ring_slots.h"
#include "mixer/shared_inputs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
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
// under −48 dB up to 16 kHz. Each of the 1,024 + 1 rows holds the taps for one
// fraction (row q: q / 1,024 past the sample); the read takes the nearest row,
// which moves the position by at most 1/2,048 of a frame.
constexpr int dopplerTaps = 12;
// Taps at samples i − 5 … i + 6 for a fraction past sample i.
constexpr int dopplerTapsBefore = dopplerTaps / 2 - 1;
constexpr int dopplerPhases = 1024;
constexpr int dopplerMoments = 4;

struct DopplerTapTable {
  alignas(64) float taps[dopplerPhases + 1][dopplerTaps];
  static_assert(dopplerTaps == 12, "sincFrame sums three taps in each of four lanes");
  DopplerTapTable() noexcept {
    constexpr double beta = 5.0, cutoff = 0.95;
    const double norm = std::cyl_bessel_i(0.0, beta);
    for (int q = 0; q <= dopplerPhases; ++q) {
      const double f = static_cast<double>(q) / dopplerPhases;
      double h[dopplerTaps], t[dopplerTaps], window[dopplerTaps];
      for (int k = 0; k < dopplerTaps; ++k) {
        t[k] = static_cast<double>(k - dopplerTapsBefore) - f;
        const double x = std::numbers::pi * cutoff * t[k];
        const double edge = 2.0 * t[k] / dopplerTaps;
        window[k] = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - edge * edge))) / norm;
        h[k] = cutoff * (t[k] == 0.0 ? 1.0 : std::sin(x) / x) * window[k];
      }
      // The correction Σ c_m · window · t^m that gives Σ h · t^n = [n = 0]
      // for n < 4: a 4 × 4 system, solved by elimination with pivoting.
      double m[dopplerMoments][dopplerMoments + 1] = {};
      for (int n = 0; n < dopplerMoments; ++n) {
        for (int k = 0; k < dopplerTaps; ++k) {
          const double tn = std::pow(t[k], n);
          for (int c = 0; c < dopplerMoments; ++c) m[n][c] += window[k] * std::pow(t[k], c) * tn;
          m[n][dopplerMoments] -= h[k] * tn;
        }
        if (n == 0) m[n][dopplerMoments] += 1.0;
      }
      for (int col = 0; col < dopplerMoments; ++col) {
        int pivot = col;
        for (int r = col + 1; r < dopplerMoments; ++r)
          if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        std::swap(m[col], m[pivot]);
        for (int r = 0; r < dopplerMoments; ++r) {
          if (r == col) continue;
          const double ratio = m[r][col] / m[col][col];
          for (int c = col; c <= dopplerMoments; ++c) m[r][c] -= ratio * m[col][c];
        }
      }
      for (int k = 0; k < dopplerTaps; ++k) {
        double correction = 0;
        for (int c = 0; c < dopplerMoments; ++c) correction += m[c][dopplerMoments] / m[c][c] * std::pow(t[k], c);
        taps[q][k] = static_cast<float>(h[k] + correction * window[k]);
      }
    }
  }
};
// Made before main: the render thread only reads it.
const DopplerTapTable dopplerTapTable;

// The row of the taps nearest a fraction of a frame.
inline int sincRow(float fraction) noexcept { return static_cast<int>(fraction * dopplerPhases + 0.5f); }

// One frame from the taps' samples s[0 … dopplerTaps), summed in four lanes
// of three taps each so that the products fill one vector register.
inline float sincFrame(const float* __restrict s, int row) noexcept {
  const float* taps = dopplerTapTable.taps[row];
  float lane[4];
  for (int k = 0; k < 4; ++k) lane[k] = taps[k] * s[k] + taps[k + 4] * s[k + 4] + taps[k + 8] * s[k + 8];
  return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

using FourLanes = float __attribute__((vector_size(16)));

inline FourLanes loadFour(const float* p) noexcept {
  FourLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// sincFrame's four lanes, before they are summed.
inline FourLanes sincLanes(const float* __restrict s, int row) noexcept {
  const float* taps = dopplerTapTable.taps[row];
  return loadFour(taps) * loadFour(s) + loadFour(taps + 4) * loadFour(s + 4) + loadFour(taps + 8) * loadFour(s + 8);
}

// Four frames' lanes summed at once, each as sincFrame sums it (the first
// pair, the second pair, then the two): the adds and shuffles that sum one
// frame's lanes serve four.
inline void sumFourFrames(FourLanes f0, FourLanes f1, FourLanes f2, FourLanes f3, float* out) noexcept {
  const FourLanes pairs01 = __builtin_shufflevector(f0, f1, 0, 2, 4, 6) + __builtin_shufflevector(f0, f1, 1, 3, 5, 7);
  const FourLanes pairs23 = __builtin_shufflevector(f2, f3, 0, 2, 4, 6) + __builtin_shufflevector(f2, f3, 1, 3, 5, 7);
  const FourLanes sums =
      __builtin_shufflevector(pairs01, pairs23, 0, 2, 4, 6) + __builtin_shufflevector(pairs01, pairs23, 1, 3, 5, 7);
  std::memcpy(out, &sums, sizeof sums);
}

// Block frames [j0, j1) of a Doppler voice: frame j reads content position
// r + j − delay(j), from samples that exist in [lo, hi) (silence elsewhere).
// The offset j − delay(j) is small, so it is split into whole frames and a
// fraction before r is added: exact at any distance into the content (an
// offset of 2^30 frames or more, or no number, reads silence). Runs of frames
// whose taps all lie inside [lo, hi) are read without a test per frame; the
// others (a voice starting or ending) tap by tap.
TALVEN_HOT_KERNEL
void dopplerRead(const float* __restrict samples, int64_t lo, int64_t hi, int64_t r, const TALVENDelayPiece& piece,
                 int j0, int j1, float* __restrict out) noexcept {
  constexpr int run = 64;
  constexpr int32_t reach = 1 << 30;
  constexpr auto reachD = static_cast<double>(reach);
  int32_t whole[run];
  int row[run];
  for (int a = j0; a < j1; a += run) {
    const int n = std::min(run, j1 - a);
    for (int t = 0; t < n; ++t) {
      const double offset = static_cast<double>(a + t) - piece.at(static_cast<double>(a + t - piece.start));
      const double w = std::floor(offset);
      const double kept = w > -reachD ? (w < reachD ? w : reachD) : -reachD;  // NaN: −reach
      whole[t] = static_cast<int32_t>(kept);
      const auto fraction = static_cast<float>(offset - w);
      row[t] = sincRow(fraction < 1.0f ? fraction : 1.0f);  // no number: a row all the same, read as silence
    }
    int32_t least = whole[0], most = whole[0];
    for (int t = 1; t < n; ++t) {
      least = std::min(least, whole[t]);
      most = std::max(most, whole[t]);
    }
    if (least > -reach && most < reach && r - dopplerTapsBefore + least >= lo &&
        r + most + dopplerTaps - dopplerTapsBefore <= hi) {
      const float* base = samples + (r - dopplerTapsBefore + least);
      int t = 0;
      for (; t + 4 <= n; t += 4)
        sumFourFrames(sincLanes(base + (whole[t] - least), row[t]), sincLanes(base + (whole[t + 1] - least), row[t + 1]),
                      sincLanes(base + (whole[t + 2] - least), row[t + 2]),
                      sincLanes(base + (whole[t + 3] - least), row[t + 3]), out + a + t);
      for (; t < n; ++t) out[a + t] = sincFrame(base + (whole[t] - least), row[t]);
      continue;
    }
    for (int t = 0; t < n; ++t) {
      if (whole[t] <= -reach || whole[t] >= reach) {
        out[a + t] = 0.0f;
        continue;
      }
      const int64_t first = r + whole[t] - dopplerTapsBefore;
      float s[dopplerTaps];
      for (int q = 0; q < dopplerTaps; ++q) s[q] = first + q >= lo && first + q < hi ? samples[first + q] : 0.0f;
      out[a + t] = sincFrame(s, row[t]);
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

int accumulateVoice(float* const* dst, int channels, int blockFrames, float fade, const TALVENVoiceJob& job,
                    const VoiceBlockRead& read) noexcept {
  if (read.count < 1) return 0;
  int mixed = 0;
  float* planes[mixerChannelCount];
  float from[mixerChannelCount], to[mixerChannelCount];
  for (int k = 0; k < std::min(channels, mixerChannelCount); ++k) {
    from[mixed] = fade * job.gainFrom[static_cast<size_t>(k)];
    to[mixed] = fade * job.gainTo[static_cast<size_t>(k)];
    if (!(from[mixed] > mixGainFloor) && !(to[mixed] > mixGainFloor)) continue;
    planes[mixed++] = dst[k] + read.destOffset;
  }
  const int ramp = std::min(job.gainRampFrames, blockFrames);
  int c = 0;
  for (; c + 4 <= mixed; c += 4)
    accumulateRampFour(planes[c], planes[c + 1], planes[c + 2], planes[c + 3], read.frames, read.count, from + c,
                       to + c, read.destOffset, ramp);
  for (; c < mixed; ++c) accumulateRamp(planes[c], read.frames, read.count, from[c], to[c], read.destOffset, ramp);
  return mixed;
}

float peakMagnitude(const float* x, int n) noexcept { return peakOf(x, n); }
