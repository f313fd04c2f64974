// Channel names and layouts by count, the stereo fold-down and the weighted loudness.
#include "analysis/channel_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/weighted_loudness.h"
#include "support/test_signals.h"

namespace channel_layout_test {

using namespace testsignals;

namespace {

TEST(ChannelLayout, NamesAndLayoutsByCount) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(channelNamesForCount(1), Names{"C"});
  EXPECT_EQ(channelNamesForCount(4), (Names{"Ch1", "Ch2", "Ch3", "Ch4"}));
  EXPECT_TRUE(channelNamesForCount(0).empty());
  EXPECT_TRUE(channelNamesForCount(-2).empty());
  EXPECT_EQ(channelNamesForCount(16)[8], "Lw");
  EXPECT_EQ(channelNamesForCount(10)[6], "Ltf");
  const std::pair<int64_t, const char*> layouts[] = {{1, "Mono"},   {2, "Stereo"}, {6, "5.1"},  {8, "7.1"},
                                                     {10, "5.1.4"}, {12, "7.1.4"}, {16, "9.1.6"}, {4, "4 ch"}};
  for (const auto& [count, name] : layouts) EXPECT_EQ(layoutNameForCount(count), name) << count;
}

TEST(ChannelLayout, FoldDownToStereo) {
  const float g = 0.7079458f;
  const std::vector<float> frame{1, 0, 0.5f, 1, 0.2f, 0};
  const std::vector<float> folded = foldDownToStereo(frame, 6);
  ASSERT_EQ(folded.size(), 2u);
  EXPECT_FLOAT_EQ(folded[0], 1 + 0.5f * g + 0.2f * g);
  EXPECT_FLOAT_EQ(folded[1], 0.5f * g);  // the LFE is dropped

  EXPECT_EQ(foldDownToStereo(std::vector<float>(8, 1.0f), 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(foldDownToStereo({0.1f, 0.2f, 0.3f}, 1), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(foldDownToStereo({1, 2}, 6).empty());
  // 9.1.6: every non-LFE channel reaches one side (or both, for the centre).
  for (int c = 0; c < 16; ++c) {
    std::vector<float> one(16, 0.0f);
    one[c] = 1;
    const std::vector<float> out = foldDownToStereo(one, 16);
    SCOPED_TRACE(channelNamesForCount(16)[c]);
    EXPECT_EQ(out[0] + out[1] > 0, c != 3);
  }
}

TEST(WeightedLoudness, WeightsAndShortBuffers) {
  const std::vector<float> tone = sine(1000, 1.0, 1, 48000);
  const std::vector<float> silent(tone.size(), 0.0f);
  const auto placed = [&](int channels, int at) {
    Channels ch(static_cast<size_t>(channels), silent);
    ch[static_cast<size_t>(at)] = tone;
    return weightedLoudnessLUFS(interleave(ch), channels, 48000);
  };
  EXPECT_NEAR(placed(2, 0), -3.0f, 0.05);          // L
  EXPECT_NEAR(placed(6, 4), -3.0f + 1.49f, 0.05);  // Lss weighs 1.41
  EXPECT_EQ(placed(6, 3), -70.0f);                 // LFE
  EXPECT_EQ(weightedLoudnessLUFS(std::vector<float>(tone.begin(), tone.begin() + 4800), 1, 48000), -70.0f);
  EXPECT_EQ(weightedLoudnessLUFS(std::vector<float>(tone.begin(), tone.begin() + 16800), 1, 48000), -70.0f);
  EXPECT_EQ(weightedLoudnessLUFS(tone, 0, 48000), -70.0f);
  EXPECT_EQ(weightedLoudnessLUFS(tone, -1, 48000), -70.0f);
}

TEST(WeightedLoudness, MeanBlockLoudnessIsTheEnergyMeanOfTheMeasuredBlocks) {
  struct Case {
    std::vector<float> blocks;
    float expected;
  };
  const Case cases[] = {
      {{}, -70},
      {{-200, -250}, -70},  // no block measured
      {{-23}, -23},
      {{-20, -200, -30}, static_cast<float>(10 * std::log10((std::pow(10, -1.9309) + std::pow(10, -2.9309)) / 2) - 0.691)},
  };
  for (const Case& c : cases) EXPECT_NEAR(meanBlockLoudness(c.blocks), c.expected, 1e-4) << c.blocks.size();
}

}  // namespace

}  // namespace channel_layout_test
