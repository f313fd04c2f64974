#pragma once
// What the array tests share: an empty custom-array library for each test, a
// mono WAV fixture and the library file of a JSON text.
#include "arrays/mic_array.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <string>
#include <vector>

namespace arraytest {

// Empties the library folder before and after a test.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() { QDir(TALVENMicArray::libraryFolder()).removeRecursively(); }
  static QString library() { return TALVENMicArray::libraryFolder(); }
  // Writes text into the library under the file name; gives the path.
  static QString put(const QString& name, const QByteArray& text) {
    const QString path = library() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
    return path;
  }
};

// A mono 48 kHz float WAV of a sine at the amplitude.
inline std::string monoWav(const std::string& path, double seconds, float amplitude = 0.5f, int channels = 1) {
  const auto frames = size_t(std::lround(48000 * seconds));
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(frames));
  for (auto& plane : planes)
    for (size_t i = 0; i < frames; ++i) plane[i] = amplitude * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
  testenv::writeFloatWav(path, planes);
  return path;
}

inline QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace arraytest
