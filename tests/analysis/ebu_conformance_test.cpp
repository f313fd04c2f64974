// EBU Tech 3341 (integrated loudness) and Tech 3342 (loudness range) test signals,
// synthesised here, through every meter of the system.
#include <gtest/gtest.h>

#include "analysis/k_meter.h"
#include "analysis/meters_under_test.h"

namespace ebu_conformance_test {

using namespace testsignals;

namespace {

struct ToneCase {
  std::string name;
  std::vector<std::pair<double, double>> segments;  // (seconds, dBFS) of a 1 kHz sine on L and R
  double expected;
};

// Tech 3341 cases 1 to 5: expected -23.0 (-33.0) LUFS, tolerance ±0.1 LU.
const std::vector<ToneCase> kTech3341{
    {"Case1Minus23", {{20, -23}}, -23.0},
    {"Case2Minus33", {{20, -33}}, -33.0},
    {"Case3Gated", {{10, -36}, {60, -23}, {10, -36}}, -23.0},
    {"Case4Gated", {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}, -23.0},
    {"Case5Relative", {{20, -26}, {20.1, -20}, {20, -26}}, -23.0},
};

std::string toneCaseName(const ::testing::TestParamInfo<std::tuple<ToneCase, MeterUnderTest>>& p) {
  return std::get<0>(p.param).name + "_" + std::get<1>(p.param).name;
}

template <typename T>
std::string paramName(const ::testing::TestParamInfo<T>& p) {
  return p.param.name;
}

class Tech3341 : public ::testing::TestWithParam<std::tuple<ToneCase, MeterUnderTest>> {};

TEST_P(Tech3341, StereoToneSequences) {
  const auto& [tone, meter] = GetParam();
  const std::vector<float> l = toneSequence(tone.segments, 48000);
  EXPECT_NEAR(meter.integrated({l, l}, 48000), tone.expected, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    AllMeters, Tech3341,
    ::testing::Combine(::testing::ValuesIn(kTech3341), ::testing::ValuesIn(metersUnderTest())),
    toneCaseName);

class Tech3341Surround : public ::testing::TestWithParam<MeterUnderTest> {};

// Case 6: 5.0 programme, L and R at -28 dBFS, C at -24 dBFS, Ls and Rs at -30 dBFS, here
// in the six-channel order L R C LFE Ls Rs with a silent LFE: -23.0 LUFS.
TEST_P(Tech3341Surround, Case6FiveChannels) {
  const std::vector<float> front = toneSequence({{20, -28}}, 48000);
  const std::vector<float> centre = toneSequence({{20, -24}}, 48000);
  const std::vector<float> surround = toneSequence({{20, -30}}, 48000);
  const std::vector<float> silent(front.size(), 0.0f);
  EXPECT_NEAR(GetParam().integrated({front, front, centre, silent, surround, surround}, 48000), -23.0,
              0.1);
}

INSTANTIATE_TEST_SUITE_P(AllMeters, Tech3341Surround, ::testing::ValuesIn(metersUnderTest()),
                         paramName<MeterUnderTest>);

struct RangeCase {
  std::string name;
  std::vector<std::pair<double, double>> segments;
  double expected;
};

class Tech3342 : public ::testing::TestWithParam<RangeCase> {};

// Tech 3342 cases 1 to 4: stereo 1 kHz level steps, tolerance ±1 LU.
TEST_P(Tech3342, LoudnessRange) {
  const std::vector<float> l = toneSequence(GetParam().segments, 48000);
  TALVENKMeter meter(2, {1, 1}, 48000);
  const std::vector<const float*> ch{l.data(), l.data()};
  meter.process(ch.data(), 2, static_cast<int64_t>(l.size()));
  EXPECT_NEAR(meter.loudnessRange(), GetParam().expected, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tech3342,
    ::testing::Values(RangeCase{"Minus20Minus30", {{20, -20}, {20, -30}}, 10},
                      RangeCase{"Minus20Minus15", {{20, -20}, {20, -15}}, 5},
                      RangeCase{"Minus40Minus20", {{20, -40}, {20, -20}}, 20},
                      RangeCase{"FiveSteps", {{20, -50}, {20, -35}, {20, -20}, {20, -35}, {20, -50}}, 15}),
    paramName<RangeCase>);

}  // namespace

}  // namespace ebu_conformance_test
