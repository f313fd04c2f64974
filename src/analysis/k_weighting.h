#pragma once
// K-weighting of ITU-R BS.1770-4: a high-shelf pre-filter followed by the RLB
// high-pass, both biquads in direct form I with single-precision coefficients
// and states. Plain maths, any thread; the per-block routines are real-time safe.
#include <cstdint>

struct TALVENKWeightingStage {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// The published 48 kHz coefficients (ITU-R BS.1770-4, Tables 1 and 2).
inline constexpr TALVENKWeightingStage kWeightingShelf48k{1.5351249f, -2.6916962f, 1.1983929f,
                                                              -1.6906593f, 0.73248076f};
inline constexpr TALVENKWeightingStage kWeightingHighPass48k{1.0f, -2.0f, 1.0f, -1.9900475f,
                                                                 0.99007225f};

struct TALVENKWeighting {
  TALVENKWeightingStage shelf = kWeightingShelf48k;
  TALVENKWeightingStage highPass = kWeightingHighPass48k;

  // Both stages designed for the sample rate from the analogue prototypes behind
  // BS.1770-4 (bilinear transform with pre-warping). At 48 kHz the result equals
  // the published coefficients bit for bit. A rate that is not finite and positive
  // gives the 48 kHz set.
  static TALVENKWeighting forRate(double sampleRate) noexcept;
};

// Filter memory of one channel: stage-1 inputs (x) and outputs (y), stage-2 inputs
// (u) and outputs (v), one and two samples back.
struct TALVENKFilterState {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float u1 = 0, u2 = 0, v1 = 0, v2 = 0;
};

// Runs n samples through both stages. kWeightSumSquares returns the sum of the
// squared outputs (accumulated in single precision, sample order);
// kWeightAccumulate adds weight × each squared output to sums[k]; kWeightBlock
// writes the outputs.
float kWeightSumSquares(const TALVENKWeighting& k, TALVENKFilterState& s, const float* in,
                        int64_t n) noexcept;
void kWeightAccumulate(const TALVENKWeighting& k, TALVENKFilterState& s, const float* in,
                       float weight, float* sums, int64_t n) noexcept;
void kWeightBlock(const TALVENKWeighting& k, TALVENKFilterState& s, const float* in, float* out,
                  int64_t n) noexcept;

// Several channels side by side, one per lane of a vector register: the n frames of
// in[0 .. lanes) (planar, lanes ≤ kWeightLanes) run through both stages with the
// states s[0 .. lanes), and each channel's squared outputs are added, in frame
// order, to sums[c] (so a sum does not depend on how the frames were split).
inline constexpr int kWeightLanes = 8;
void kWeightSumLanes(const TALVENKWeighting& k, TALVENKFilterState* s, const float* const* in, int lanes,
                     int64_t n, float* sums) noexcept;

// BS.1770 loudness of a weighted mean square: -0.691 + 10·log10(z).
inline constexpr double kLoudnessOffsetDB = -0.691;
