#pragma once
// Stems of one song for the stem doctor's tests: stereo "music" with a
// distinct loudest moment, moved, scaled, and written by sox.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "python_fixtures.h"
#include "support/test_env.h"
#include "support/test_signals.h"

namespace stemdoctest {

using testsignals::Channels;
inline constexpr double kRate = 48000;

inline std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// The planes written by sox from raw floats ("-b 24", "-e floating-point -b 32" …) into the folder.
inline std::string soxFile(const std::string& folder, const std::string& name, const Channels& planes,
                           const std::string& options, double rate = kRate) {
  const std::string raw = toolstest::rawFloats(name, testsignals::interleave(planes));
  const std::string path = folder + "/" + name;
  testenv::commandOutput("sox -D -t f32 -r " + std::to_string(int(rate)) + " -c " + std::to_string(planes.size()) +
                         " " + shellQuoted(raw) + " " + options + " " + shellQuoted(path));
  return path;
}

// Stereo "music" on the 24-bit grid: programme-band noise whose level steps
// every 0.25 s, loudest from 3.0 to 3.25 s (or from `peakAt`), then 0.25 s of
// silence.
inline Channels music(double seconds, uint64_t seed, double peakAt = 3.0) {
  const auto frames = size_t(seconds * kRate);
  const auto silentFrom = frames - size_t(0.25 * kRate);
  const auto step = size_t(0.25 * kRate);
  testsignals::UniformSource random(seed);
  testsignals::ProgrammeLowPass bands[2] = {testsignals::ProgrammeLowPass(kRate), testsignals::ProgrammeLowPass(kRate)};
  Channels planes(2, std::vector<float>(frames, 0.0f));
  double level = 0;
  for (size_t i = 0; i < silentFrom; ++i) {
    if (i % step == 0) {
      const double t = double(i) / kRate;
      level = std::abs(t - peakAt) < 1e-9 ? 0.25 : 0.02 + 0.05 * (random.next() + 1);
    }
    for (size_t c = 0; c < 2; ++c)
      planes[c][i] = float(std::round(level * bands[c].process(random.next()) * 8388608.0) / 8388608.0);
  }
  return planes;
}

// The planes moved later by `frames` (earlier when negative), silence filling in, same length.
inline Channels shifted(const Channels& planes, int64_t frames) {
  Channels out(planes.size(), std::vector<float>(planes[0].size(), 0.0f));
  const auto n = int64_t(planes[0].size());
  for (size_t c = 0; c < planes.size(); ++c)
    for (int64_t k = 0; k < n; ++k)
      if (k - frames >= 0 && k - frames < n) out[c][size_t(k)] = planes[c][size_t(k - frames)];
  return out;
}

inline Channels scaled(Channels planes, float gain) {
  for (auto& plane : planes)
    for (float& x : plane) x *= gain;
  return planes;
}

}  // namespace stemdoctest
