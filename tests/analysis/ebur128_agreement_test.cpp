// The system's meters against libebur128 on the same audio: integrated loudness and
// loudness range within 0.1 LU, true peak within 0.3 dB, at three rates and for
// mono to 7.1.4 with the system's channel weights.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/k_meter.h"
#include "analysis/meters_under_test.h"
#include "analysis/true_peak.h"

namespace ebur128_agreement_test {

using namespace testsignals;

namespace {

enum class Signal { noise, multiTone };

using Params = std::tuple<double, int, Signal>;

// 36 s in five sections of different level, each channel with its own seed and gain.
// The quietest and the loudest sections are long enough that the range's 10th and
// 95th percentiles lie inside them, however a meter rounds the percentile index.
Channels programme(double rate, int channels, Signal signal) {
  const std::vector<std::pair<double, double>> sections{{8, -12}, {6, -6}, {8, 0}, {6, -3}, {8, -9}};
  Channels out;
  for (int c = 0; c < channels; ++c) {
    const auto seed = static_cast<uint64_t>(c + 1);
    std::vector<float> x = signal == Signal::noise ? noise(0.5, 36, rate, seed) : multiTone(0.5, 36, rate, seed);
    const double channelGain = std::pow(10.0, -(c % 4) * 1.5 / 20.0);
    size_t i = 0;
    for (const auto& [seconds, db] : sections) {
      const size_t end = std::min(x.size(), i + static_cast<size_t>(seconds * rate));
      for (; i < end; ++i) x[i] *= static_cast<float>(channelGain * std::pow(10.0, db / 20.0));
    }
    out.push_back(std::move(x));
  }
  return out;
}

std::string caseName(const ::testing::TestParamInfo<Params>& p) {
  const auto [rate, count, signal] = p.param;
  return std::to_string(static_cast<int>(rate)) + "Hz_" + std::to_string(count) + "ch_" +
         (signal == Signal::noise ? "Noise" : "MultiTone");
}

class Ebur128Agreement : public ::testing::TestWithParam<Params> {};

TEST_P(Ebur128Agreement, IntegratedRangeAndTruePeak) {
  const auto [rate, count, signal] = GetParam();
  const Channels ch = programme(rate, count, signal);
  const std::vector<float> weights = indexWeights(ch.size());
  const Ebur128Reading judge = ebur128Measure(ch, rate, weights);
  ASSERT_GT(judge.integrated, -40.0);

  for (const MeterUnderTest& meter : metersUnderTest()) {
    SCOPED_TRACE(meter.name);
    EXPECT_NEAR(meter.integrated(ch, rate), judge.integrated, 0.1);
  }

  TALVENKMeter meter(count, weights, rate);
  const std::vector<const float*> at = pointers(ch);
  meter.process(at.data(), count, static_cast<int64_t>(ch[0].size()));
  EXPECT_NEAR(meter.loudnessRange(), judge.range, 0.1);
  EXPECT_NEAR(20 * std::log10(meter.truePeak()), judge.truePeakDB, 0.3);

  const std::vector<float> interleaved = interleave(ch);
  EXPECT_NEAR(bufferTruePeakDB(interleaved.data(), static_cast<int64_t>(interleaved.size()), count),
              judge.truePeakDB, 0.3);
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndLayouts, Ebur128Agreement,
    ::testing::Combine(::testing::Values(44100.0, 48000.0, 96000.0), ::testing::Values(1, 2, 6, 12),
                       ::testing::Values(Signal::noise, Signal::multiTone)),
    caseName);

}  // namespace

}  // namespace ebur128_agreement_test
