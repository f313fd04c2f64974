// The 4-times true-peak meter: the interpolator against a slow double-precision
// evaluation of its definition over the signal padded with zeros at both ends,
// block splitting, the level of known signals, and never less than the sample peak.
#include "analysis/true_peak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "support/test_signals.h"

namespace true_peak_test {

using namespace testsignals;

namespace {

// Largest |y| over every window of x, computed from the kernel's definition in double,
// and over the samples themselves (the true peak never reads below the sample peak).
double referencePeak(const std::vector<float>& x) {
  const double pi = std::numbers::pi;
  double best = 0;
  for (float v : x) best = std::max(best, std::fabs(double(v)));
  for (int p = 0; p < 4; ++p) {
    double h[48];
    for (int n = 0; n < 48; ++n) {
      const double t = n - 23 - p / 4.0;
      const double sinc = std::fabs(t) < 1e-9 ? 1.0 : std::sin(pi * t) / (pi * t);
      h[n] = (0.42 - 0.5 * std::cos(2 * pi * n / 47.0) + 0.08 * std::cos(4 * pi * n / 47.0)) * sinc;
    }
    for (size_t k = 0; k + 48 < x.size(); ++k) {
      double y = 0;
      for (int m = 0; m < 48; ++m) y += x[k + m] * h[47 - m];
      best = std::max(best, std::fabs(y));
    }
  }
  return best;
}

double dB(double linear) { return 20 * std::log10(linear); }

// The signal as a measurement sees it: 47 zeros before and after.
std::vector<float> padded(const std::vector<float>& x) {
  std::vector<float> out(47, 0.0f);
  out.insert(out.end(), x.begin(), x.end());
  out.resize(out.size() + 47, 0.0f);
  return out;
}

TEST(TruePeak, AgreesWithItsDefinitionWhateverTheBlocks) {
  const std::vector<float> x = noise(0.8, 0.05, 48000, 7);
  const double reference = referencePeak(padded(x));
  const TALVENTruePeakKernel kernel = truePeakKernel();
  for (int64_t block : {int64_t{1}, int64_t{7}, int64_t{47}, int64_t{48}, int64_t{49}, int64_t{512},
                        static_cast<int64_t>(x.size())}) {
    SCOPED_TRACE(block);
    TALVENTruePeakTail tail;
    float peak = 0;
    for (int64_t start = 0; start < static_cast<int64_t>(x.size()); start += block)
      peak = std::max(peak, truePeakBlock(x.data() + start,
                                          std::min(block, static_cast<int64_t>(x.size()) - start), tail, kernel));
    peak = std::max(peak, truePeakFlush(tail, kernel));
    EXPECT_NEAR(peak, reference, reference * 1e-6);
    EXPECT_EQ(tail.count, 48);
    EXPECT_EQ(tail.samples[47], x.back());
  }
}

// A floor (the peak so far, as every caller passes it) lets the meter skip what
// cannot pass it, never what can, wherever the peak falls among the windows a
// skip is decided for and whatever the blocks: two equal samples over a quiet
// bed (their peak between them, 1.9 dB above either), and 48 samples of one
// size whose signs follow the half-sample phase's taps (the largest value any
// window of samples that size can give, 2.6 times them). A floor between the
// samples' peak and the true peak still finds the true peak, and one below finds
// the same.
TEST(TruePeak, AFloorSkipsOnlyWhatCannotPassIt) {
  const TALVENTruePeakKernel kernel = truePeakKernel();
  const std::vector<float> bed = noise(0.05, 0.1, 48000, 11);
  const auto pair = [&](size_t at) {
    std::vector<float> x = bed;
    x[at] = x[at + 1] = 0.6f;
    return x;
  };
  const auto worst = [&](size_t at) {
    std::vector<float> x = bed;
    for (int m = 0; m < 48; ++m) x[at + size_t(m)] = kernel.h[2][size_t(47 - m)] < 0 ? -0.3f : 0.3f;
    return x;
  };
  for (const auto& [name, make] : {std::pair{"pair", std::function<std::vector<float>(size_t)>(pair)},
                                   std::pair{"worst window", std::function<std::vector<float>(size_t)>(worst)}}) {
    for (size_t at = 1000; at < 1000 + 64; ++at) {
      const std::vector<float> x = make(at);
      const double reference = referencePeak(padded(x));
      for (const double floor : {0.0, 0.3, 0.61, reference * 0.999}) {
        for (int64_t block : {int64_t{7}, int64_t{48}, int64_t{512}, static_cast<int64_t>(x.size())}) {
          SCOPED_TRACE(testing::Message() << name << " at " << at << ", floor " << floor << ", blocks of " << block);
          TALVENTruePeakTail tail;
          float peak = static_cast<float>(floor);
          for (int64_t start = 0; start < static_cast<int64_t>(x.size()); start += block)
            peak = std::max(peak, truePeakBlock(x.data() + start,
                                                std::min(block, static_cast<int64_t>(x.size()) - start), tail, kernel,
                                                peak));
          peak = std::max(peak, truePeakFlush(tail, kernel));
          EXPECT_NEAR(peak, reference, reference * 1e-6);
        }
      }
    }
  }
}

TEST(TruePeak, EdgesAreMeasuredLikeTheMiddle) {
  const TALVENTruePeakKernel kernel = truePeakKernel();
  // A new measurement holds 47 zeros: the first sample already completes a window.
  TALVENTruePeakTail tail;
  ASSERT_EQ(tail.count, 47);
  const float one = 0.9f;
  std::vector<float> first(47, 0.0f);
  first.push_back(one);
  EXPECT_NEAR(truePeakBlock(&one, 1, tail, kernel), referencePeak(first), 1e-6);

  // A click near either end reads what it reads in the middle, once flushed.
  const auto clickPeak = [&](size_t at) {
    std::vector<float> x(4800, 0.0f);
    x[at] = 0.99f;
    TALVENTruePeakTail t;
    const float inBlock = truePeakBlock(x.data(), static_cast<int64_t>(x.size()), t, kernel);
    return std::max(inBlock, truePeakFlush(t, kernel));
  };
  for (size_t at : {size_t{0}, size_t{5}, size_t{4794}, size_t{4799}}) {
    SCOPED_TRACE(at);
    EXPECT_NEAR(clickPeak(at), clickPeak(2400), 1e-6);
  }
}

TEST(TruePeak, KnownSignals) {
  const TALVENTruePeakKernel kernel = truePeakKernel();
  std::vector<float> square(48000);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? -1.0f : 1.0f;
  const struct {
    const char* name;
    std::vector<float> x;
    double dBTP;
  } cases[] = {
      {"997 Hz at -6 dBFS", sine(997, 0.5, 1, 48000), -6.02},
      // Sampled 45° off its crests: samples peak at -3.01 dBFS, the waveform at 0.
      {"fs/4 at 45 degrees", sine(12000, 1.0, 1, 48000, std::numbers::pi / 4), 0.0},
      {"square, 50-sample half periods", square, 2.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A 10 ms fade-in keeps the overshoot of an abrupt start out of the steady level.
    std::vector<float> x = c.x;
    for (size_t i = 0; i < 480; ++i) x[i] *= static_cast<float>(i) / 480.0f;
    TALVENTruePeakTail tail;
    EXPECT_NEAR(dB(truePeakBlock(x.data(), static_cast<int64_t>(x.size()), tail, kernel)), c.dBTP, 0.05);
  }
}

// The interpolation alone reads a lone sample 0.016 dB low (the window is 0.998 at
// the centre tap); the meter never reads below the largest sample, so Peak-Safe
// at a ceiling leaves no sample above it.
TEST(TruePeak, NeverBelowTheSamplePeak) {
  const TALVENTruePeakKernel kernel = truePeakKernel();
  std::vector<float> click(4800, 0.0f);
  click[2400] = -1.0f;
  const struct {
    const char* name;
    std::vector<float> x;
  } cases[] = {{"lone sample", click},
               {"997 Hz", sine(997, 0.9, 0.5, 48000)},
               {"fs/4 on its crests", sine(12000, 0.9, 0.5, 48000, std::numbers::pi / 2)},
               {"noise", noise(0.8, 0.5, 48000, 3)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float samplePeak = 0;
    for (float v : c.x) samplePeak = std::max(samplePeak, std::fabs(v));
    TALVENTruePeakTail tail;
    const float peak = std::max(truePeakBlock(c.x.data(), static_cast<int64_t>(c.x.size()), tail, kernel),
                                truePeakFlush(tail, kernel));
    EXPECT_GE(peak, samplePeak);
  }
}

TEST(TruePeak, BufferOfChannels) {
  const std::vector<float> quiet = sine(997, 0.25, 0.5, 48000);
  const std::vector<float> loud = sine(997, 0.5, 0.5, 48000);
  const std::vector<float> stereo = interleave({quiet, loud});
  EXPECT_NEAR(bufferTruePeakDB(stereo.data(), static_cast<int64_t>(stereo.size()), 2), -6.02, 0.05);
  const std::vector<float> silence(9600, 0.0f);
  EXPECT_EQ(bufferTruePeakDB(silence.data(), 9600, 2), -120.0f);
  EXPECT_EQ(bufferTruePeakDB(stereo.data(), 0, 2), -120.0f);
  EXPECT_EQ(bufferTruePeakDB(stereo.data(), static_cast<int64_t>(stereo.size()), 0), -120.0f);
}

}  // namespace

}  // namespace true_peak_test
