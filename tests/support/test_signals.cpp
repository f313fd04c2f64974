/*
 * Makes repeatable float signals and measures them with libebur128. sine turns a duration into
 * frames and leaves the samples to sineFrames, multiTone sums five such sines, and noise sends a
 * UniformSource through a ProgrammeLowPass. ebur128Measure takes separate channels, interleaves
 * them, feeds an Ebur128Meter in one go and reads the three results from it.
 */
#include "support/test_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace testsignals {

std::vector<float> sine(double freq, double amplitude, double seconds, double rate, double phase) {
  // Rounded, not cut off: a product just below a whole number would otherwise lose a frame.
  return sineFrames(freq, amplitude, static_cast<size_t>(std::llround(seconds * rate)), rate, phase);
}

std::vector<float> sineFrames(double freq, double amplitude, size_t frames, double rate, double phase) {
  std::vector<float> out(frames);
  for (size_t i = 0; i < frames; ++i)
    out[i] = static_cast<float>(amplitude *
                                std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / rate + phase));
  return out;
}

double UniformSource::next() {
  state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
  // The shift keeps the upper 53 bits, which a double holds exactly, and drops the low ones, which
  // repeat soonest in such a generator. Divided by 2^53 they lie in [0, 1), so a state of 0 gives
  // -1 and 1 is not reached.
  return 2 * (static_cast<double>(state_ >> 11) / 9007199254740992.0) - 1;
}

ProgrammeLowPass::ProgrammeLowPass(double rate) {
  // The tangent makes up for the frequency warping of the bilinear transform, so the cutoff lands
  // on 16 kHz. The rate must be above 32 kHz. At 48 kHz k is tan(60°), about 1.732, which gives a
  // b0_ of about 0.465.
  const double k = std::tan(std::numbers::pi * 16000.0 / rate);
  const double q = std::numbers::sqrt2 / 2;
  const double norm = 1 / (1 + k / q + k * k);
  b0_ = k * k * norm;
  a1_ = 2 * (k * k - 1) * norm;
  a2_ = (1 - k / q + k * k) * norm;
}

double ProgrammeLowPass::process(double x) {
  // The three feed-forward coefficients are b0, 2·b0 and b0, so one stored value is enough.
  const double y = b0_ * (x + 2 * x1_ + x2_) - a1_ * y1_ - a2_ * y2_;
  // The older value moves first; the other way round both delays would hold the newest sample.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

std::vector<float> noise(double amplitude, double seconds, double rate, uint64_t seed) {
  const auto n = static_cast<size_t>(std::llround(seconds * rate));
  std::vector<float> out(n);
  // The multiply and add wrap modulo 2^64 and spread neighbouring seeds, so seeds 1 and 2 do not
  // start from neighbouring states.
  UniformSource source(seed * 2862933555777941757ull + 3037000493ull);
  ProgrammeLowPass lowPass(rate);
  // The amplitude bounds what enters the filter; its output can overshoot that a little.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(lowPass.process(amplitude * source.next()));
  return out;
}

std::vector<float> multiTone(double amplitude, double seconds, double rate, uint64_t seed) {
  std::vector<float> out = sine(63, amplitude / 5, seconds, rate, 0.1 * static_cast<double>(seed));
  for (double f : {440.0, 1000.0, 3150.0, 9000.0}) {
    // The seed moves only the phases, never the levels. Five sines at a fifth each cannot add up
    // to more than the amplitude.
    const std::vector<float> s = sine(f, amplitude / 5, seconds, rate, f * 1e-3 + static_cast<double>(seed));
    for (size_t i = 0; i < out.size(); ++i) out[i] += s[i];
  }
  return out;
}

std::vector<float> toneSequence(const std::vector<std::pair<double, double>>& segments, double rate) {
  std::vector<float> out;
  for (const auto& [seconds, level] : segments) {
    // Keep the phase running across segments so no step adds a click.
    const double start = static_cast<double>(out.size());
    const auto n = static_cast<size_t>(std::llround(seconds * rate));
    // A level of 0 gives a peak of 1, and -20 gives 0.1.
    const double a = std::pow(10.0, level / 20.0);
    for (size_t i = 0; i < n; ++i)
      out.push_back(static_cast<float>(
          a * std::sin(2 * std::numbers::pi * 1000.0 * (start + static_cast<double>(i)) / rate)));
  }
  return out;
}

void append(std::vector<float>& to, const std::vector<float>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

std::vector<const float*> pointers(const Channels& channels) {
  std::vector<const float*> out;
  // The pointers hold only as long as the channels live and are not resized.
  for (const auto& c : channels) out.push_back(c.data());
  return out;
}

std::vector<float> interleave(const Channels& channels) {
  // The first channel sets the length, so the others must be at least as long. With two channels,
  // frame 1 of channel 1 goes to index 3.
  const size_t n = channels.empty() ? 0 : channels[0].size();
  std::vector<float> out(n * channels.size());
  for (size_t f = 0; f < n; ++f)
    for (size_t c = 0; c < channels.size(); ++c) out[f * channels.size() + c] = channels[c][f];
  return out;
}

Ebur128Meter::Ebur128Meter(size_t channels, double rate, const std::vector<float>& weights, int mode)
    : state_(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), mode)),
      channels_(channels) {
  if (!state_) throw std::runtime_error("ebur128_init failed");
  for (unsigned c = 0; c < channels; ++c) {
    const float w = c < weights.size() ? weights[c] : 1.0f;
    // The limit of 1.2 tells a surround weight of 1.41 from a front weight of 1. Each front
    // channel is set as left, because the loudness standard weights the front channels alike. A
    // channel without a weight counts as front.
    const int type = w == 0 ? EBUR128_UNUSED : (w > 1.2f ? EBUR128_LEFT_SURROUND : EBUR128_LEFT);
    ebur128_set_channel(state_, c, type);
  }
}

Ebur128Meter::~Ebur128Meter() { ebur128_destroy(&state_); }

void Ebur128Meter::addInterleaved(const float* frames, size_t count) {
  // The count is in frames, not in samples: 100 frames of stereo are 200 floats.
  ebur128_add_frames_float(state_, frames, count);
}

double Ebur128Meter::integrated() const {
  double value = 0;
  ebur128_loudness_global(state_, &value);
  return value;
}

double Ebur128Meter::range() const {
  double value = 0;
  ebur128_loudness_range(state_, &value);
  return value;
}

double Ebur128Meter::truePeakDB() const {
  double peak = 0;
  for (unsigned c = 0; c < channels_; ++c) {
    double p = 0;
    ebur128_true_peak(state_, c, &p);
    peak = std::max(peak, p);
  }
  // The library gives the peak as a linear value, so 1 becomes 0 dBTP and digital silence becomes
  // minus infinity.
  return 20 * std::log10(peak);
}

Ebur128Reading ebur128Measure(const Channels& channels, double rate, const std::vector<float>& weights) {
  Ebur128Meter meter(channels.size(), rate, weights, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  const std::vector<float> frames = interleave(channels);
  meter.addInterleaved(frames.data(), channels.empty() ? 0 : channels[0].size());
  return {meter.integrated(), meter.range(), meter.truePeakDB()};
}

}  // namespace testsignals
