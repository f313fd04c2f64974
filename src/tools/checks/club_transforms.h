#pragma once
// The club check's listening transforms of interleaved buffers: the mono sum,
// the side signal, the mix folded to mono below a crossover, and two mono
// buffers interleaved as stereo. Each returns a new buffer (the input stays as
// it was). Plain functions; any thread.
#include <span>
#include <vector>

// Two channels: both samples of each frame become (L + R) × 0.5; any other
// channel count: the input unchanged.
std::vector<float> monoSumStereo(std::span<const float> samples, int channels);

// Two channels: left (L − R) × 0.5 and right its negation; any other channel
// count: silence of the same length.
std::vector<float> sideOnlyStereo(std::span<const float> samples, int channels);

// Two channels and a crossover above 0 Hz: below the crossover (a Linkwitz-Riley
// low-pass) both sides carry the mean of the two, above it (the matching
// high-pass) each keeps its own; otherwise the input unchanged.
std::vector<float> monoBelowStereo(std::span<const float> samples, int channels, double rate, double crossoverHz);

// Left, right, left, right … over the common length; empty when either is.
std::vector<float> interleaveStereo(std::span<const float> left, std::span<const float> right);
