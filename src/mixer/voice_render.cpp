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

// Block frames [j0, j1) of a Doppler voice: frame j reads content position
// r + j − delay(j), from samples that exist in [lo, hi) (silence elsewhere),
// between samples by the 4-point Lagrange interpolator (exact for cubics; at
// 1 kHz its error is about −100 dB). Positions are exact in double: they may
// lie hours into the content.
TALVEN_HOT_KERNEL
void dopplerRead(const float* __restrict samples, int64_t lo, int64_t hi, double r, const TALVENDelayPiece& piece,
                 int j0, int j1, float* __restrict out) noexcept {
  constexpr double reach = 9.0e15;  // positions beyond this are no sample's
  for (int j = j0; j < j1; ++j) {
    const double pos = r + static_cast<double>(j) - piece.at(static_cast<double>(j - piece.start));
    const double whole = std::floor(pos);
    if (!(whole > -reach && whole < reach)) {
      out[j] = 0.0f;
      continue;
    }
    const auto i = static_cast<int64_t>(whole);
    const auto f = static_cast<float>(pos - whole);
    float s[4];
    if (i - 1 >= lo && i + 2 < hi) {
      for (int t = 0; t < 4; ++t) s[t] = samples[i - 1 + t];
    } else {
      for (int t = 0; t < 4; ++t) s[t] = i - 1 + t >= lo && i - 1 + t < hi ? samples[i - 1 + t] : 0.0f;
    }
    const float fm1 = f - 1.0f, fm2 = f - 2.0f, fp1 = f + 1.0f;
    out[j] = -f * fm1 * fm2 * (1.0f / 6.0f) * s[0] + fp1 * fm1 * fm2 * 0.5f * s[1] -
             fp1 * f * fm2 * 0.5f * s[2] + fp1 * f * fm1 * (1.0f / 6.0f) * s[3];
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
    dopplerRead(p.samples, trimStart, end, rd, piece, std::clamp(piece.start, 0, frames), std::clamp(j1, 0, frames),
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
  for (int k = 0; k < channels; ++k) {
    const float from = fade * job.gainFrom[static_cast<size_t>(k)];
    const float to = fade * job.gainTo[static_cast<size_t>(k)];
    if (!(from > mixGainFloor) && !(to > mixGainFloor)) continue;
    accumulateRamp(dst[k] + read.destOffset, read.frames, read.count, from, to, read.destOffset,
                   std::min(job.gainRampFrames, blockFrames));
    ++mixed;
  }
  return mixed;
}

float peakMagnitude(const float* x, int n) noexcept { return peakOf(x, n); }
