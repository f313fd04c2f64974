#pragma once
// True peak by 4-times oversampling: a polyphase interpolator of four 48-tap
// Blackman-windowed sinc phases, run block by block with a carried tail so that
// consecutive blocks score every window exactly once. Any thread; truePeakBlock
// allocates nothing.
#include <array>
#include <cstdint>

struct TALVENTruePeakKernel {
  static constexpr int phases = 4;
  static constexpr int taps = 48;
  // h[p][n] = w(n)·sinc(n − 23 − p/4), w the 48-point Blackman window; the phases
  // are not normalised to unit gain.
  std::array<std::array<float, taps>, phases> h{};
  // The same phases in reverse tap order, phase after phase: reversed[p·48 + m] =
  // h[p][47 − m], the form the block routine correlates with.
  alignas(32) std::array<float, phases * taps> reversed{};
  // No interpolated value of phases 1 to 3 exceeds bound · max |x| over its
  // window, nor the value of its `centralTaps` middle taps by more than
  // outerBound · max |x|, rounding included.
  static constexpr int centralTaps = 8;
  float bound = 0, outerBound = 0;
};

TALVENTruePeakKernel truePeakKernel();

// The last samples (up to 48) of one channel, carried from block to block. A new
// measurement starts with 47 zeros before the signal, so that the windows around
// the first samples are scored as well.
struct TALVENTruePeakTail {
  std::array<float, TALVENTruePeakKernel::taps> samples{};
  int count = TALVENTruePeakKernel::taps - 1;
};

// Largest magnitude (linear) of the block's samples and of the interpolated values
// of the windows that the tail followed by the n samples of the block completes, so
// never below the sample peak. The tail becomes the last 48 samples of tail and block.
// With a `floor` (the peak measured so far), windows that provably stay at or below
// it are skipped: the result may then be lower, but the larger of it and floor is
// the same, and the largest over a whole measurement is unchanged.
float truePeakBlock(const float* block, int64_t n, TALVENTruePeakTail& tail, const TALVENTruePeakKernel& kernel,
                    float floor = 0) noexcept;

// The windows still open at the end of a measurement, scored against 47 zeros
// after the signal: the last samples are measured like every other. The tail is
// taken by value, so a meter can ask at any time and go on.
float truePeakFlush(TALVENTruePeakTail tail, const TALVENTruePeakKernel& kernel) noexcept;

// True peak of an interleaved buffer in dBTP, each channel measured in one block
// and flushed;
// -120 for an empty buffer, no channels, or a peak at or below 1e-7.
float bufferTruePeakDB(const float* interleaved, int64_t samples, int64_t channels);
