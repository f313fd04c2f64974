#pragma once
// The DSP split: a stereo mix parted into drums, bass, other and vocals by soft
// masks on its short-time spectrum (Hann window of 2,048 frames, 75 % overlap,
// which reconstructs perfectly). Per bin and frame the masks sum to 1, so the
// four sources sum to the mix:
//   bass    below about 120 Hz (a raised-cosine edge from 100 to 140 Hz);
//   drums   the percussive share of the rest, from a median-filter split
//           (median across 17 frames against median across 17 bins);
//   vocals  the harmonic share between 150 Hz and 8 kHz, weighted by the
//           mid/side coherence (|M|² − |S|²) / (|M|² + |S|²), clamped to 0 … 1;
//   other   what remains.
// The frames are cut into one time chunk per worker; any thread.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Sources in the order of the bridge's name table.
enum class DSPSplitSource : int { drums = 0, bass = 1, other = 2, vocals = 3 };
inline constexpr int kDSPSplitSources = 4;

inline constexpr int kDSPSplitFFTSize = 2048;
inline constexpr int kDSPSplitHop = 512;

// Worker w has done a fraction (0 … 1) of its chunk; called from the workers.
using DSPSplitProgress = std::function<void(int worker, float fraction)>;

// The four sources of `frames` frames of interleaved stereo at sampleRate_hz,
// on `workers` threads (at least 1): 4 × 2 × frames samples, the source index
// fastest, then the channel, then the frame. Empty when the memory or a worker
// thread cannot be had.
std::vector<float> dspSplit(std::span<const float> mix, int64_t frames, double sampleRate_hz, int workers,
                            const DSPSplitProgress& progress = {});
