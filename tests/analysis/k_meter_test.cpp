// The K-meter's bucket history, its -999 markers, and the gating routines.
#include "analysis/k_meter.h"

#include <gtest/gtest.h>

#include "support/test_signals.h"

namespace k_meter_test {

using namespace testsignals;

namespace {

// Takes the total length from ch[0], so ch needs at least one channel and the others must be at
// least as long. The last block is cut to the frames that remain.
TALVENKMeter metered(const Channels& ch, int64_t block, std::vector<float> weights = {}) {
  TALVENKMeter meter(static_cast<int64_t>(ch.size()), std::move(weights), 48000);
  const auto total = static_cast<int64_t>(ch[0].size());
  std::vector<const float*> at(ch.size());
  for (int64_t start = 0; start < total; start += block) {
    for (size_t c = 0; c < ch.size(); ++c) at[c] = ch[c].data() + start;
    meter.process(at.data(), static_cast<int64_t>(at.size()), std::min(block, total - start));
  }
  return meter;
}

TEST(KMeter, BucketsDoNotDependOnBlockSizes) {
  const Channels ch{multiTone(0.5, 2, 48000, 1), noise(0.3, 2, 48000, 2)};
  const TALVENKMeter whole = metered(ch, 96000);
  // Two seconds are 96,000 frames, so 20 buckets means 4,800 frames, or 100 ms, per bucket.
  ASSERT_EQ(whole.buckets().size(), 20u);
  // Blocks of 1, 64 and 480 frames end exactly on bucket borders, while 4,801 is one frame more
  // than a bucket, so the border moves through the block.
  for (int64_t block : {1, 64, 480, 4801}) {
    SCOPED_TRACE(block);
    const TALVENKMeter split = metered(ch, block);
    // Exact equality: the meter's state has to carry over between calls without even a rounding
    // difference.
    EXPECT_EQ(split.buckets(), whole.buckets());
    EXPECT_EQ(split.peak(), whole.peak());
    EXPECT_EQ(split.truePeak(), whole.truePeak());
  }
}

TEST(KMeter, MarksWhatItCannotMeasure) {
  const std::vector<float> tone = sine(1000, 0.5, 2.9, 48000);
  // 19,199 frames is one short of four buckets (4 x 4,800 = 19,200), so there is no full 400 ms
  // gating block and the marker comes back.
  EXPECT_EQ(metered({std::vector<float>(tone.begin(), tone.begin() + 19199)}, 4800).integratedLUFS(), -999.0f);
  const TALVENKMeter short3s = metered({tone}, 4800);
  EXPECT_NEAR(short3s.integratedLUFS(), -9.0f, 0.05);
  // 2.9 s gives gating blocks for the integrated value but falls short of a 3 s short-term window,
  // so only the range is marked.
  EXPECT_EQ(short3s.loudnessRange(), -999.0f);
  // Long enough to measure, but silence never passes the absolute gate, so it ends in the same
  // marker.
  EXPECT_EQ(metered({std::vector<float>(48000 * 5, 0.0f)}, 4800).integratedLUFS(), -999.0f);
}

TEST(KMeter, SteadySignalHasNoRange) {
  // A range near 0 is a real result here, distinct from the -999 of a signal that is too short.
  EXPECT_NEAR(metered({noise(0.3, 20, 48000, 5)}, 4800).loudnessRange(), 0.0f, 0.05);
}

TEST(KMeter, WeightsArePaddedAndExtraChannelsIgnored) {
  const std::vector<float> tone = sine(1000, 0.5, 2, 48000);
  // Three channels, one weight given: the others weigh 1. A fourth array is ignored.
  TALVENKMeter meter(3, {0.0f}, 48000);
  ASSERT_EQ(meter.weights(), (std::vector<float>{0.0f, 1.0f, 1.0f}));
  const float* ch[] = {tone.data(), tone.data(), tone.data(), tone.data()};
  meter.process(ch, 4, static_cast<int64_t>(tone.size()));
  // Each tone alone reads about -9.03. The zero weight removes the first channel, and the sum of
  // the two others adds 3.01, giving -6.02.
  EXPECT_NEAR(meter.integratedLUFS(), -6.0f, 0.05);  // two channels at -6 dBFS
  // Fewer arrays than channels: the missing ones contribute nothing.
  TALVENKMeter partial(3, {}, 48000);
  partial.process(ch, 1, static_cast<int64_t>(tone.size()));
  EXPECT_NEAR(partial.integratedLUFS(), -9.0f, 0.05);
  EXPECT_NEAR(partial.peak(), 0.5f, 1e-4);
}

TEST(Gating, AbsoluteThenRelativeGate) {
  // First case: -80 falls to the absolute gate at -70. The energy mean of -20, -20 and -35 is
  // about -21.7, so the relative gate sits near -31.7 and drops -35. Second case: the mean is
  // -22.87 and the gate 20 lower, so both values stay. Third case: a value of exactly -70 does not
  // pass either.
  const struct {
    std::vector<float> values;
    float gate;
    std::vector<float> kept;
    float loudness;
  } cases[] = {
      {{-80, -20, -20, -35}, 10, {-20, -20}, -20},
      {{-20, -35}, 20, {-20, -35}, -22.87f},
      {{-70, -75}, 10, {}, -999},
      {{}, 10, {}, -999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gateLoudnessValues(c.values, c.gate), c.kept);
    EXPECT_NEAR(gatedLoudness(c.values, c.gate), c.loudness, 0.01);
  }
}

}  // namespace

}  // namespace k_meter_test
