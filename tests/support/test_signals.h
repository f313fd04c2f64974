#pragma once
// Test signals made in the test: sines, tone sequences and seeded noise, as
// per-channel buffers, plus the libebur128 reading of the same audio. Tests and
// benchmarks both make their material and judge their loudness here.
#include <ebur128.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testsignals {

using Channels = std::vector<std::vector<float>>;

// amplitude·sin(2π f t + phase) for `seconds` at `rate`.
std::vector<float> sine(double freq, double amplitude, double seconds, double rate,
                        double phase = 0.0);
// The same for a whole number of frames.
std::vector<float> sineFrames(double freq, double amplitude, size_t frames, double rate, double phase = 0.0);

// Uniform values in [-1, 1) from a 64-bit linear congruential generator: the
// same sequence for the same starting state on every machine.
class UniformSource {
 public:
  explicit UniformSource(uint64_t state) : state_(state) {}
  double next();

 private:
  uint64_t state_;
};

// A second-order Butterworth low-pass at 16 kHz: programme bandwidth. (Full-band
// white noise would compare oversampling filters by their response at Nyquist,
// not by their accuracy.) One per channel of a stream.
class ProgrammeLowPass {
 public:
  explicit ProgrammeLowPass(double rate);
  double process(double x);

 private:
  double b0_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Uniform noise in [-amplitude, amplitude) from a fixed seed, through the
// programme low-pass.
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

// libebur128 fed block by block, with these channel weights (1 → front,
// 0 → unused, 1.41 → surround) and its mode flags (EBUR128_MODE_…).
class Ebur128Meter {
 public:
  Ebur128Meter(size_t channels, double rate, const std::vector<float>& weights, int mode);
  ~Ebur128Meter();
  Ebur128Meter(const Ebur128Meter&) = delete;
  Ebur128Meter& operator=(const Ebur128Meter&) = delete;

  void addInterleaved(const float* frames, size_t count);
  double integrated() const;  // LUFS
  double range() const;       // LU; needs EBUR128_MODE_LRA
  double truePeakDB() const;  // dBTP, largest over the channels; needs EBUR128_MODE_TRUE_PEAK

 private:
  ebur128_state* state_;
  size_t channels_;
};

struct Ebur128Reading {
  double integrated = 0;   // LUFS
  double range = 0;        // LU
  double truePeakDB = 0;   // dBTP, largest over the channels
};
// The whole audio through an Ebur128Meter with integrated, range and true peak.
Ebur128Reading ebur128Measure(const Channels& channels, double rate,
                              const std::vector<float>& weights);

}  // namespace testsignals
