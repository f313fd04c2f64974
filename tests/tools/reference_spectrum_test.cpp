// The third-octave spectrum against a NumPy transcription of the same
// conventions (window, transform scale, blocks, band edges), on pink noise at
// four rates and on a bin-centred tone, and the band edges at each rate as the
// bins they must cover.
#include "tools/reference/third_octave.h"

#include <gtest/gtest.h>

#include <sstream>

#include "analysis/analysis_routines.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "tools/python_fixtures.h"

namespace reference_spectrum_test {

namespace {

// Bins lo … hi of the averaged spectrum, for the edge cases.
struct BinRange {
  int lo, hi;
};

// NumPy's levels: first the 31 bands by its own reading of the edge rules, then
// one level per range of bins.
std::vector<double> numpyLevels(const std::vector<float>& interleaved, int channels, double rate,
                                const std::vector<BinRange>& ranges = {}) {
  std::ostringstream wanted;
  for (const BinRange& r : ranges) wanted << "(" << r.lo << "," << r.hi << "),";
  std::ostringstream centres;
  for (const double fc : referenceBandCentres) centres << testenv::fixedText(fc, 1) << ",";
  const std::string script =
      "import numpy as np\n"
      "x = np.fromfile('" + toolstest::rawFloats("spectrum", interleaved) + "', dtype='<f4').astype(np.float64)\n"
      "mono = x.reshape(-1, " + std::to_string(channels) + ").mean(axis=1)\n"
      "N, H, rate = 4096, 2048, " + testenv::fixedText(rate, 1) + "\n"
      "w = 0.8165 * (1 - np.cos(2 * np.pi * np.arange(N) / N))\n"
      "out = []\n"
      "if len(mono) <= N:\n"
      "    out = [-144.0] * 31\n"
      "else:\n"
      "    blocks = (len(mono) - N) // H + 1\n"
      "    acc = np.zeros(N // 2 + 1)\n"
      "    for b in range(blocks):\n"
      "        acc += np.abs(2 * np.fft.rfft(mono[b * H:b * H + N] * w))\n"
      "    avg = acc / blocks / N\n"
      "    def level(lo, hi):\n"
      "        rms = np.sqrt(np.mean(avg[lo:hi + 1] ** 2))\n"
      "        return 20 * np.log10(rms) if rms > 1e-7 else -120.0\n"
      "    bw = rate / N\n"
      "    for fc in [" + centres.str() + "]:\n"
      "        lo0 = int(fc / 2 ** (1 / 6) / bw); hi = int(fc * 2 ** (1 / 6) / bw); lo = max(lo0, 1)\n"
      "        if hi >= 2047:\n"
      "            if lo0 >= 2048: out.append(-144.0); continue\n"
      "            hi = 2047\n"
      "        elif lo > hi: out.append(-144.0); continue\n"
      "        out.append(level(lo, hi))\n"
      "    out += [level(lo, hi) for lo, hi in [" + wanted.str() + "]]\n"
      "print(' '.join('%.6f' % v for v in out))\n";
  return toolstest::pythonNumbers(script);
}

void expectLevelsNear(const std::vector<float>& ours, const std::vector<double>& numpy) {
  ASSERT_EQ(ours.size(), 31u);
  ASSERT_GE(numpy.size(), 31u);
  for (size_t i = 0; i < 31; ++i) EXPECT_NEAR(ours[i], numpy[i], 0.01) << referenceBandCentres[i] << " Hz";
}

// Pink noise made by sox, as the reader gives it.
InterleavedPCM pinkNoise(double rate) {
  EXPECT_TRUE(testenv::toolInstalled("sox"));
  const std::string path = testenv::scratchFolder("spectrum") + "/pink" + std::to_string(int(rate)) + ".wav";
  testenv::commandOutput("sox -n -r " + std::to_string(int(rate)) + " -c 2 -b 24 '" + path +
                         "' synth 6 pinknoise vol -12dB");
  std::optional<InterleavedPCM> pcm = readInterleavedPCM(path);
  EXPECT_TRUE(pcm);
  return pcm.value_or(InterleavedPCM{});
}

TEST(ReferenceSpectrum, PinkNoiseAndItsBandEdgesMatchNumPyAtEachRate) {
  struct Edge {
    size_t band;
    std::optional<BinRange> bins;  // none: the band stays -144
  };
  struct Case {
    double rate;
    std::vector<Edge> edges;
  };
  const Case cases[] = {
      {48000, {{0, BinRange{1, 1}}}},                              // 20 Hz on bin 1 alone
      {44100, {{0, BinRange{1, 2}}, {30, BinRange{1654, 2047}}}},  // 20 kHz cut at the last bin
      {32000, {{30, std::nullopt}}},                               // 20 kHz above the spectrum
      {96000, {{0, std::nullopt}, {1, BinRange{1, 1}}, {2, BinRange{1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz");
    const InterleavedPCM pcm = pinkNoise(c.rate);
    std::vector<BinRange> ranges;
    for (const Edge& e : c.edges)
      if (e.bins) ranges.push_back(*e.bins);
    const std::vector<float> ours = thirdOctaveLevels(pcm.samples, pcm.channels, pcm.sampleRate);
    const std::vector<double> numpy = numpyLevels(pcm.samples, pcm.channels, c.rate, ranges);
    expectLevelsNear(ours, numpy);
    ASSERT_EQ(numpy.size(), 31 + ranges.size());
    size_t next = 31;
    for (const Edge& e : c.edges) {
      SCOPED_TRACE(testing::Message() << referenceBandCentres[e.band] << " Hz band");
      if (e.bins)
        EXPECT_NEAR(ours[e.band], numpy[next++], 0.01);
      else
        EXPECT_EQ(ours[e.band], kBandNotComputedDB);
    }
    if (c.rate == 48000) {  // every band lies inside the spectrum
      for (size_t i = 0; i < 31; ++i) EXPECT_NE(ours[i], kBandNotComputedDB) << referenceBandCentres[i] << " Hz";
    }
  }
}

TEST(ReferenceSpectrum, ABinCentredToneAndTheShortestSignalsMatchNumPy) {
  using testsignals::sineFrames;
  // 1,031.25 Hz is bin 88 at 48 kHz. Stereo with the right channel at half the
  // left, so the mono mean is the tone at three quarters.
  const std::vector<float> left = sineFrames(1031.25, 0.5, 48000, 48000);
  std::vector<float> right = left;
  for (float& x : right) x *= 0.5f;
  const std::vector<float> tone = testsignals::interleave({left, right});
  const std::vector<float> ours = thirdOctaveLevels(tone, 2, 48000);
  expectLevelsNear(ours, numpyLevels(tone, 2, 48000));
  EXPECT_EQ(std::ranges::max_element(ours) - ours.begin(), 17) << "the 1 kHz band holds the tone";

  for (const size_t frames : {size_t{4096}, size_t{4097}}) {
    SCOPED_TRACE(testing::Message() << frames << " frames");
    const std::vector<float> shortTone = sineFrames(1031.25, 0.5, frames, 48000);
    const std::vector<float> levels = thirdOctaveLevels(shortTone, 1, 48000);
    if (frames == 4096)
      EXPECT_EQ(levels, std::vector<float>(31, kBandNotComputedDB));
    else
      expectLevelsNear(levels, numpyLevels(shortTone, 1, 48000));  // one block
  }
}

}  // namespace

}  // namespace reference_spectrum_test
