#pragma once
// What the array tests share: an empty custom-array library for each test, a
// mono WAV fixture, the library file of a JSON text and a scripted device for
// a preview slot.
#include "arrays/mic_array.h"
#include "arrays/preview_slot.h"
#include "support/scripted_audio.h"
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

// A scripted output device for one preview slot while the test runs; the slot
// is emptied and plays on the silent null device again afterwards.
struct ScriptedSlotOutput {
  explicit ScriptedSlotOutput(TALVENPreviewSlot& slot) : slot_(slot) {
    device.listed = std::vector<AudioBackendDevice>{{"out", 2, true}};
    slot.setOutput(TLVABOutput{[this] {
                                 std::vector<std::unique_ptr<AudioBackend>> list;
                                 list.push_back(std::make_unique<LentAudioBackend>(device));
                                 return list;
                               },
                               NullDevicePace::realTime, {}});
  }
  ~ScriptedSlotOutput() {
    slot_.preview(std::nullopt);
    slot_.setOutput(TLVABOutput{[] { return std::vector<std::unique_ptr<AudioBackend>>{}; },
                                NullDevicePace::asFastAsPossible, {}});
  }
  TALVENPreviewSlot& slot_;
  ScriptedAudioBackend device{"JACK"};
};

}  // namespace arraytest
