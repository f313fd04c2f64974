// The preview waveform's 600 bins against NumPy on the samples sox decodes.
#include "stems/waveform_peaks.h"

#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

namespace waveform_peaks_test {

namespace {

std::string folder() { return testenv::scratchFolder("waveform"); }
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// NumPy's bins: the peak over all channels of each run of length // bins frames,
// the unfinished bin when it holds a sample, normalised unless all zero.
std::vector<float> numpyBins(const std::string& path, int channels) {
  const std::string raw = path + ".f32";
  testenv::commandOutput("sox " + quoted(path) + " -t f32 " + quoted(raw));
  std::string out;
  EXPECT_EQ(testenv::runPython("import numpy as np\n"
                               "x = np.abs(np.fromfile('" + raw + "', dtype='<f4').reshape(-1, " +
                                   std::to_string(channels) + ")).max(axis=1)\n"
                               "n = len(x); per = max(1, n // 600); p = np.zeros(600, dtype=np.float32)\n"
                               "full = min(n // per, 600)\n"
                               "p[:full] = x[:full * per].reshape(full, per).max(axis=1)\n"
                               "if full < 600 and n > full * per and x[full * per:(full + 1) * per].max() > 0:\n"
                               "    p[full] = x[full * per:(full + 1) * per].max()\n"
                               "if p.max() > 0: p = p / p.max()\n"
                               "print(' '.join('%.9g' % v for v in p))\n",
                               &out),
            0)
      << out;
  std::vector<float> bins;
  std::istringstream words(out);
  for (std::string word; words >> word;) bins.push_back(static_cast<float>(testenv::numberIn(word)));
  return bins;
}

TEST(WaveformPeaks, BinsLikeNumPy) {
  const struct {
    std::string name;
    std::string make;  // sox arguments after the output
    int channels;
  } cases[] = {
      // 2,000,123 frames: bins of 3,333 frames across 65,536-frame blocks, the tail left out.
      {"bursts.wav", "synth 2000123s whitenoise pinknoise tremolo 1.3 90", 2},
      {"short.wav", "synth 450s sine 300", 1},   // fewer frames than bins
      {"odd.wav", "synth 1100s noise", 1},       // one frame per bin, the rest left out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder() + "/" + c.name;
    testenv::commandOutput("sox -D -n -r 48000 -c " + std::to_string(c.channels) + " -b 24 " + quoted(path) + " " +
                           c.make);
    const std::vector<float> ours = waveformPeaks(path);
    const std::vector<float> judge = numpyBins(path, c.channels);
    ASSERT_EQ(ours.size(), 600u);
    ASSERT_EQ(judge.size(), 600u);
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_NEAR(ours[i], judge[i], 1e-6) << i;
  }
}

TEST(WaveformPeaks, SilenceAndUnreadableFiles) {
  const std::string silence = folder() + "/silence.wav";
  testenv::commandOutput("sox -D -n -r 48000 -c 2 -b 16 " + quoted(silence) + " trim 0 3");
  EXPECT_EQ(waveformPeaks(silence), std::vector<float>(600, 0.0f));
  const std::string empty = folder() + "/empty.wav";
  testenv::writeFloatWav(empty, {{}});
  EXPECT_TRUE(waveformPeaks(empty).empty());
  EXPECT_TRUE(waveformPeaks(folder() + "/absent.wav").empty());
}

}  // namespace

}  // namespace waveform_peaks_test
