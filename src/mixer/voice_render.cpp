#include "mixer/voice_render.h"

#include "mixer/ring_slots.h"
#include "mixer/shared_inputs.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

// The hot loops get an AVX2/FMA clone next to the portable build; the loader
// picks the one the processor runs.
#if defined(TALVEN_KERNEL_CLONES) && defined(__x86_64__)
#define TALVEN_HOT_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TALVEN_HOT_KERNEL
#endif

namespace {

constexpr float mixGainFloor = 0.0001f;

// Linear interpolation through the moving fractional delay. Block frame j reads
// content position base + j + q_j with q_j = -(rate·j) - frac; the integer
// part j stays exact and only the small q_j is in float. p points at content
// position base + lo; positions outside [lo, hi] (relative to base; hi is the
// last index whose right neighbour is still inside the played range) read 0.
TALVEN_HOT_KERNEL
void dopplerRead(const float* __restrict p, float* __restrict out, int n, float rate, float frac,
                 int lo, int hi) noexcept {
  const int span = hi - lo;
  for (int j = 0; j < n; ++j) {
    const float q = -(rate * static_cast<float>(j)) - frac;
    const float fl = std::floor(q);
    const int k = j + static_cast<int>(fl) - lo;
    const float f = q - fl;
    const int kc = std::min(std::max(k, 0), span);
    const float a = p[kc];
    const float v = a + f * (p[kc + 1] - a);
    out[j] = k == kc ? v : 0.0f;
  }
}

// dst[j] += g × src[j], with g ramping from `from` before frame 0 to `to` at
// frame n − 1 of a block of blockFrames frames that this run enters at `offset`.
TALVEN_HOT_KERNEL
void accumulateRamp(float* __restrict dst, const float* __restrict src, int n, float from, float to, int offset,
                    int blockFrames) noexcept {
  if (from == to) {
    for (int j = 0; j < n; ++j) dst[j] += to * src[j];
    return;
  }
  const float step = (to - from) / static_cast<float>(blockFrames);
  const float start = from + step * static_cast<float>(offset);
  for (int j = 0; j < n; ++j) dst[j] += (start + step * static_cast<float>(j + 1)) * src[j];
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
  if (r >= end) return read;
  if (!job.doppler) {
    const int64_t j0 = std::max<int64_t>(trimStart - r, 0);
    const int64_t j1 = std::min<int64_t>(end - r, frames);
    if (j1 <= j0) return read;
    read.frames = p.samples + (r + j0);
    read.count = static_cast<int>(j1 - j0);
    read.destOffset = static_cast<int>(j0);
    read.peak = peakOf(read.frames, read.count);
    return read;
  }
  // Doppler: frame j reads r + j - (d0 + rate·j), rate = (delayTgt - d0) / n.
  const int n = static_cast<int>(std::min<int64_t>(end - r, frames));
  const double d0 = job.delayCur;
  const double rate = (job.delayTgt - d0) / static_cast<double>(std::max(n, 1));
  constexpr double reach = static_cast<double>(int64_t{1} << 29);
  // Delays the main thread could never mean (not finite, or jumping by more
  // than half a billion frames in a block) read silence instead of wild memory.
  const bool sane = std::isfinite(d0) && std::isfinite(rate) && std::fabs(d0) < 1e15 &&
                    std::fabs(rate) * n < reach;
  const double whole = sane ? std::floor(d0) : 0.0;
  const int64_t base = r - static_cast<int64_t>(whole);
  constexpr int64_t limit = int64_t{1} << 30;
  const int64_t lo = std::max(trimStart - base, -limit);
  const int64_t hi = std::min(end - 2 - base, limit);
  if (!sane || hi < lo) {
    std::fill(scratch, scratch + n, 0.0f);
  } else {
    dopplerRead(p.samples + (base + lo), scratch, n, static_cast<float>(rate),
                static_cast<float>(d0 - whole), static_cast<int>(lo), static_cast<int>(hi));
  }
  read.frames = scratch;
  read.count = n;
  read.peak = peakOf(scratch, n);
  return read;
}

int accumulateVoice(float* const* dst, int channels, int blockFrames, float fade, const TALVENVoiceJob& job,
                    const VoiceBlockRead& read) noexcept {
  if (read.count < 1) return 0;
  int mixed = 0;
  for (int k = 0; k < channels; ++k) {
    const float from = fade * job.gainFrom[static_cast<size_t>(k)];
    const float to = fade * job.gainTo[static_cast<size_t>(k)];
    if (!(from > mixGainFloor) && !(to > mixGainFloor)) continue;
    accumulateRamp(dst[k] + read.destOffset, read.frames, read.count, from, to, read.destOffset, blockFrames);
    ++mixed;
  }
  return mixed;
}

float peakMagnitude(const float* x, int n) noexcept { return peakOf(x, n); }
