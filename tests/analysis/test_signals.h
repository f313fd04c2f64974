#pragma once
// Test signals made in the test: sines, tone sequences and seeded noise, as
// per-channel buffers, plus the libebur128 reading of the same audio.
#include <cstdint>
#include <vector>

namespace testsignals {

using Channels = std::vector<std::vector<float>>;

// amplitude·sin(2π f t + phase) for `seconds` at `rate`.
std::vector<float> sine(double freq, double amplitude, double seconds, double rate,
                        double phase = 0.0);
// Uniform noise in [-amplitude, amplitude) from a fixed seed, through a second-order
// Butterworth low-pass at 16 kHz: programme bandwidth. (Full-band white noise would
// compare oversampling filters by their response at Nyquist, not by their accuracy.)
std::vector<float> noise(double amplitude, double seconds, double rate, uint64_t seed);
// Sum of sines at 63, 440, 1,000, 3,150 and 9,000 Hz, each at amplitude/5.
std::vector<float> multiTone(double amplitude, double seconds, double rate, uint64_t seed);

// A 1 kHz sine whose peak level (dBFS) follows the given (seconds, level) segments.
std::vector<float> toneSequence(const std::vector<std::pair<double, double>>& segments,
                                double rate);

void append(std::vector<float>& to, const std::vector<float>& more);
// Non-owning channel pointers.
std::vector<const float*> pointers(const Channels& channels);
std::vector<float> interleave(const Channels& channels);

struct Ebur128Reading {
  double integrated = 0;   // LUFS
  double range = 0;        // LU
  double truePeakDB = 0;   // dBTP, largest over the channels
};
// libebur128 with these channel weights (1 → front, 0 → unused, 1.41 → surround).
Ebur128Reading ebur128Measure(const Channels& channels, double rate,
                              const std::vector<float>& weights);

}  // namespace testsignals
