#include "platform/audio_file.h"
#include "project/peaks.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace peaks_test {
namespace {

std::string folder() { return testenv::scratchFolder("peaks"); }

std::vector<float> parseValues(const std::string& line) {
  std::vector<float> values;
  std::istringstream in(line);
  for (float v; in >> v;) values.push_back(v);
  return values;
}

// A reader that serves `length` frames of 0.25 but fails once `failAt` frames
// are read: a disk error or a damaged file part-way through.
class FailingReader : public AudioFileReader {
 public:
  FailingReader(int64_t length, int64_t failAt) : failAt_(failAt) {
    format_.sampleRate = 48000;
    format_.channelCount = 1;
    length_ = length;
  }

 protected:
  bool seekTo(int64_t) override { return false; }
  int64_t readFrames(float* const* channels, int64_t maxFrames) override {
    if (served_ >= failAt_) return -1;
    const int64_t n = std::min(maxFrames, failAt_ - served_);
    std::fill_n(channels[0], n, 0.25f);
    served_ += n;
    return n;
  }
  void describeReadError(char* text, size_t size) const override { std::snprintf(text, size, "disk error"); }

 private:
  int64_t failAt_;
  int64_t served_ = 0;
};

}  // namespace

// A 100 Hz square wave at half scale: every bucket of a second's 50 holds a
// crest, so each value is 0.5 within one 16-bit step.
TEST(Peaks, HalfScaleSquareGivesFiftyHalves) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string path = folder() + "/square.wav";
  testenv::commandOutput("sox -n -r 48000 -c 1 '" + path + "' synth 1 square 100 vol 0.5");
  const std::vector<float> peaks = computePeaks(path, 50);
  ASSERT_EQ(peaks.size(), 50u);
  for (float v : peaks) EXPECT_NEAR(v, 0.5f, 1.0f / 32768);
}

// Noise, so that a value taken from other frames than every 4th would differ:
// our envelope equals NumPy's of the same file exactly, and its length is
// ceil(frames / bucket) with soxi counting the frames. The longer files cross
// the envelope's read blocks inside a bucket (at 44.1 kHz one whose length is
// no multiple of 4); the last bucket is short where the frames do not divide.
TEST(Peaks, MatchNumPyOnTheSameFile) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  struct Case {
    int channels;
    int rate;
    long frames;
    double perSecond;
    size_t expectedValues;
  };
  for (const Case c : {Case{1, 48000, 48000, 50, 50}, Case{2, 48000, 144480, 50, 151},
                       Case{1, 44100, 300000, 50, 341}, Case{1, 48000, 300000, 7, 44},
                       Case{3, 48000, 1000, 50000, 1000}}) {
    const std::string path = folder() + "/noise-" + std::to_string(c.channels) + "-" + std::to_string(c.rate) + "-" +
                             std::to_string(c.frames) + ".wav";
    SCOPED_TRACE(path);
    testenv::commandOutput("sox -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -n -b 16 '" +
                           path + "' synth " + std::to_string(c.frames) + "s whitenoise");
    ASSERT_EQ(std::stol(testenv::commandOutput("soxi -s '" + path + "'")), c.frames);

    std::string printed;
    ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/project/peaks_reference.py"),
                                     "'" + path + "' " + std::to_string(c.perSecond), &printed),
              0);
    const std::vector<float> expected = parseValues(printed);
    const std::vector<float> peaks = computePeaks(path, c.perSecond);
    EXPECT_EQ(peaks.size(), c.expectedValues);
    EXPECT_EQ(peaks, expected);
  }
}

// Whatever goes wrong, the envelope is empty, never short.
TEST(Peaks, FailuresGiveAnEmptyEnvelope) {
  const std::string silent = folder() + "/empty.wav";
  testenv::writeFloatWav(silent, {{}});
  const std::string text = folder() + "/text.wav";
  std::ofstream(text) << "no audio here";
  const std::string tone = folder() + "/tone.wav";
  testenv::writeFloatWav(tone, {std::vector<float>(4800, 0.5f)});

  struct Case {
    const char* what;
    std::string path;
    double perSecond;
  };
  for (const Case& c : {Case{"no frames", silent, 50}, Case{"no audio file", text, 50},
                        Case{"no file", folder() + "/missing.wav", 50}, Case{"zero per second", tone, 0},
                        Case{"not a number per second", tone, std::numeric_limits<double>::quiet_NaN()}}) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(computePeaks(c.path, c.perSecond).empty());
  }

  // Ten seconds, failing after six: several blocks have been read by then.
  FailingReader whole(480000, 480000);
  EXPECT_EQ(computePeaks(whole, 50), std::vector<float>(500, 0.25f));
  FailingReader broken(480000, 288000);
  EXPECT_TRUE(computePeaks(broken, 50).empty());
}

}  // namespace peaks_test
