#include "analysis/test_signals.h"

#include <ebur128.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace testsignals {

std::vector<float> sine(double freq, double amplitude, double seconds, double rate, double phase) {
  const auto n = static_cast<size_t>(std::llround(seconds * rate));
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<float>(amplitude *
                                std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / rate + phase));
  return out;
}

std::vector<float> noise(double amplitude, double seconds, double rate, uint64_t seed) {
  const auto n = static_cast<size_t>(std::llround(seconds * rate));
  std::vector<float> out(n);
  uint64_t state = seed * 2862933555777941757ull + 3037000493ull;
  const double k = std::tan(std::numbers::pi * 16000.0 / rate);
  const double q = std::numbers::sqrt2 / 2;
  const double norm = 1 / (1 + k / q + k * k);
  const double b0 = k * k * norm, a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < n; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double u = amplitude * (2 * (static_cast<double>(state >> 11) / 9007199254740992.0) - 1);
    const double y = b0 * (u + 2 * x1 + x2) - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = u;
    y2 = y1;
    y1 = y;
    out[i] = static_cast<float>(y);
  }
  return out;
}

std::vector<float> multiTone(double amplitude, double seconds, double rate, uint64_t seed) {
  std::vector<float> out = sine(63, amplitude / 5, seconds, rate, 0.1 * static_cast<double>(seed));
  for (double f : {440.0, 1000.0, 3150.0, 9000.0}) {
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
  for (const auto& c : channels) out.push_back(c.data());
  return out;
}

std::vector<float> interleave(const Channels& channels) {
  const size_t n = channels.empty() ? 0 : channels[0].size();
  std::vector<float> out(n * channels.size());
  for (size_t f = 0; f < n; ++f)
    for (size_t c = 0; c < channels.size(); ++c) out[f * channels.size() + c] = channels[c][f];
  return out;
}

Ebur128Reading ebur128Measure(const Channels& channels, double rate, const std::vector<float>& weights) {
  const auto count = static_cast<unsigned>(channels.size());
  ebur128_state* st = ebur128_init(count, static_cast<unsigned long>(rate),
                                   EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  if (!st) throw std::runtime_error("ebur128_init failed");
  for (unsigned c = 0; c < count; ++c) {
    const float w = c < weights.size() ? weights[c] : 1.0f;
    const int type = w == 0 ? EBUR128_UNUSED : (w > 1.2f ? EBUR128_LEFT_SURROUND : EBUR128_LEFT);
    ebur128_set_channel(st, c, type);
  }
  const std::vector<float> frames = interleave(channels);
  ebur128_add_frames_float(st, frames.data(), channels.empty() ? 0 : channels[0].size());
  Ebur128Reading r;
  ebur128_loudness_global(st, &r.integrated);
  ebur128_loudness_range(st, &r.range);
  double peak = 0;
  for (unsigned c = 0; c < count; ++c) {
    double p = 0;
    ebur128_true_peak(st, c, &p);
    peak = std::max(peak, p);
  }
  r.truePeakDB = 20 * std::log10(peak);
  ebur128_destroy(&st);
  return r;
}

}  // namespace testsignals
