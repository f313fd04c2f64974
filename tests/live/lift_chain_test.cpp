// The lift's signal chain on its own: a mono source, the limiter's engagement
// and release, the centre level beside the LFE, and the LFE's low-pass against
// SciPy's Butterworth design.
#include "live/lift_chain.h"

#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace lift_chain_test {

namespace {

// Eight scratch buffers and a chain at 48 kHz, as the lift sets them up.
struct Chain {
  Chain() {
    chain.reset(110, 120, 48000);
    for (size_t k = 0; k < buffers.size(); ++k) {
      buffers[k].assign(size_t(kLiftScratchFrames), 0.0f);
      planes[k] = buffers[k].data();
    }
  }
  bool run(const std::vector<float>& l, const std::vector<float>& r, const TALVENLiftSettings& settings = {}) {
    return runLiftChain(chain, settings, l.data(), r.data(), int64_t(l.size()), planes.data());
  }
  std::vector<float> out(int k, size_t n) const { return {buffers[size_t(k)].begin(), buffers[size_t(k)].begin() + long(n)}; }

  TALVENLiftChain chain;
  std::array<std::vector<float>, kLiftScratchBuffers> buffers;
  std::array<float*, kLiftScratchBuffers> planes{};
};

std::vector<float> sine(double hz, size_t frames, float amplitude, double phase = 0) {
  std::vector<float> x(frames);
  for (size_t i = 0; i < frames; ++i)
    x[i] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / 48000.0 + phase));
  return x;
}

float peak(const std::vector<float>& x) {
  float p = 0;
  for (const float v : x) p = std::max(p, std::fabs(v));
  return p;
}

double rms(const std::vector<float>& x) {
  double sum = 0;
  for (const float v : x) sum += double(v) * double(v);
  return std::sqrt(sum / double(x.size()));
}

}  // namespace

TEST(LiftChain, AMonoSourceLeavesTheSidesSilent) {
  Chain c;
  const std::vector<float> mono = sine(440, 512, 0.5f);
  c.run(mono, mono);
  EXPECT_EQ(peak(c.out(3, 512)), 0.0f);
  EXPECT_EQ(peak(c.out(4, 512)), 0.0f);
  EXPECT_EQ(c.out(0, 512), mono);
  EXPECT_EQ(c.out(2, 512), mono);
}

TEST(LiftChain, TheLimiterHoldsAFullScaleBlockUnderTheCeiling) {
  Chain c;
  const std::vector<float> left = sine(1000, 4800, 1.0f, std::numbers::pi / 2);  // starts at exactly 1.0
  const std::vector<float> right = sine(1000, 4800, 0.5f);
  EXPECT_TRUE(c.run(left, right));
  EXPECT_FLOAT_EQ(c.chain.limGain, kLiftLimCeiling);
  // An equal block is no new engagement.
  EXPECT_FALSE(c.run(left, right));
  EXPECT_FLOAT_EQ(c.chain.limGain, kLiftLimCeiling);

  // sox judges the limited left channel.
  const std::string path = testenv::scratchFolder("lift_chain") + "/limited.wav";
  testenv::writeFloatWav(path, {c.out(0, left.size())});
  const std::string stat = testenv::commandOutput("sox '" + path + "' -n stat 2>&1 | grep 'Maximum amplitude'");
  ASSERT_FALSE(stat.empty());
  EXPECT_LE(testenv::numberIn(stat.substr(stat.find(':') + 1)), 0.8911);

  // Quiet blocks release by 0.2 % of the gap per block.
  const std::vector<float> quiet = sine(1000, 512, 0.1f);
  c.run(quiet, quiet);
  EXPECT_NEAR(c.chain.limGain, kLiftLimCeiling + (1 - kLiftLimCeiling) * 0.002f, 1e-6f);
}

TEST(LiftChain, TheCentreLevelHalvesTheMidButNotTheLFE) {
  const std::vector<float> l = sine(60, 2048, 0.4f), r = sine(60, 2048, 0.2f);
  Chain plain, halved;
  plain.run(l, r);
  TALVENLiftSettings settings;
  settings.centerLin = 0.5f;
  halved.run(l, r, settings);
  const std::vector<float> mid = plain.out(2, 2048), half = halved.out(2, 2048);
  for (size_t i = 0; i < mid.size(); ++i) ASSERT_FLOAT_EQ(half[i], mid[i] * 0.5f) << i;
  EXPECT_EQ(halved.out(5, 2048), plain.out(5, 2048));
}

TEST(LiftChain, TheLFEIsALinkwitzRileyLowPassAt110Hz) {
  // Two seconds of 110 Hz in both channels; the second second (110 whole
  // periods) gives the LFE's level against the mid's.
  Chain c;
  const std::vector<float> x = sine(110, 96000, 0.5f);
  std::vector<float> lfe, mid;
  for (size_t at = 0; at < x.size(); at += 4800) {
    const std::vector<float> block(x.begin() + long(at), x.begin() + long(at + 4800));
    c.run(block, block);
    if (at < 48000) continue;
    const std::vector<float> l = c.out(5, 4800), m = c.out(2, 4800);
    lfe.insert(lfe.end(), l.begin(), l.end());
    mid.insert(mid.end(), m.begin(), m.end());
  }
  const double measured = 20 * std::log10(rms(lfe) / rms(mid));
  std::string out;
  ASSERT_EQ(testenv::runPython("from scipy import signal\nimport numpy as np\n"
                               "sos = signal.butter(2, 110, fs=48000, output='sos')\n"
                               "w, h = signal.sosfreqz(np.vstack([sos, sos]), worN=[110], fs=48000)\n"
                               "print('%.6f' % (20 * np.log10(abs(h[0]))))\n",
                               &out),
            0);
  const double reference = testenv::numberIn(out);
  EXPECT_NEAR(reference, -6.02, 0.01);
  EXPECT_NEAR(measured, reference, 0.01);
}

}  // namespace lift_chain_test
