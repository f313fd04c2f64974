#pragma once
// Small fixtures for the analysis tests: signals, SNR, files.
#include "support/test_env.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace fixtures {

// Interleaved sine of `frames` frames; channel c is shifted by c quarter periods.
inline std::vector<float> sine(size_t frames, int channels, double hz, double rate, float amplitude = 0.5f) {
  testsignals::Channels planes;
  for (int c = 0; c < channels; ++c)
    planes.push_back(testsignals::sineFrames(hz, amplitude, frames, rate, c * std::numbers::pi / 2));
  return testsignals::interleave(planes);
}

// Signal-to-noise ratio in dB of `actual` against `reference` over their overlap.
inline double snrDB(std::span<const float> reference, std::span<const float> actual) {
  const size_t n = std::min(reference.size(), actual.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += double(reference[i]) * reference[i];
    const double d = double(actual[i]) - reference[i];
    noise += d * d;
  }
  return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

// A folder below the scratch root, for one test's files.
inline QString folder(const std::string& name) { return QString::fromStdString(testenv::scratchFolder(name)); }

inline bool writeBytes(const QString& path, std::span<const uint8_t> bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

inline std::string quoted(const QString& path) { return "'" + path.toStdString() + "'"; }

}  // namespace fixtures
