// The live meter: channel weights, bucket and gating rules, its live readings,
// resets requested from another thread, and no allocation on the feeding path.
#include "analysis/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "support/allocation_counter.h"
#include "mixer/time_driver.h"
#include "core/prefs.h"
#include "core/scan_track.h"
#include "support/test_signals.h"

namespace loudness_test {

using namespace testsignals;

namespace {

// Feeds `channels` (missing ones as null buffers) in blocks of `block` frames.
void feed(TALVENLoudness& meter, const std::vector<const float*>& channels, int64_t frames,
          int64_t block, float rate = 48000) {
  std::vector<const float*> at(channels.size());
  for (int64_t start = 0; start < frames; start += block) {
    for (size_t c = 0; c < channels.size(); ++c) at[c] = channels[c] ? channels[c] + start : nullptr;
    meter.process(at.data(), static_cast<int64_t>(at.size()), std::min(block, frames - start), rate);
  }
}

TEST(LiveMeter, ChannelWeightsGoByIndex) {
  // A full-scale 997 Hz sine on one channel of a 17-channel block list, 10 s at 48 kHz.
  const std::vector<float> tone = sine(997, 1.0, 10, 48000);
  const struct {
    int channel;
    float expected;
  } cases[] = {{0, -3.01f}, {1, -3.01f}, {4, -3.01f + 1.49f}, {7, -3.01f + 1.49f},
               {15, -3.01f}, {3, -70.0f}, {16, -70.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    TALVENLoudness meter;
    meter.offline = true;
    std::vector<const float*> channels(17, nullptr);
    channels[c.channel] = tone.data();
    feed(meter, channels, static_cast<int64_t>(tone.size()), 4800);
    EXPECT_NEAR(meter.integratedLUFS(), c.expected, 0.05);
  }
}

TEST(LiveMeter, BucketsCloseWithTheBlockThatFillsThem) {
  // 512-frame blocks at 48 kHz: the tenth block (5,120 frames) closes the first bucket.
  const std::vector<float> tone = sine(1000, 0.5, 1, 48000);
  TALVENLoudness meter;
  meter.reset();
  const float* ch[] = {tone.data(), tone.data()};
  for (int call = 1; call <= 10; ++call) {
    const float* at[] = {ch[0] + (call - 1) * 512, ch[1] + (call - 1) * 512};
    meter.process(at, 2, 512, 48000);
    if (call < 10) {
      EXPECT_EQ(liveMomentaryLUFS.load(), -70.0f) << call;
    }
  }
  EXPECT_NEAR(liveMomentaryLUFS.load(), -6.0f, 0.1);  // 0.5 = -6 dBFS on both channels
}

TEST(LiveMeter, FewerThanFourBucketsHaveNoIntegratedValue) {
  const std::vector<float> tone = sine(1000, 0.5, 0.3, 48000);
  TALVENLoudness meter;
  meter.reset();
  feed(meter, {tone.data(), tone.data()}, static_cast<int64_t>(tone.size()), 4800);
  EXPECT_EQ(meter.integratedLUFS(), -70.0f);
  EXPECT_NEAR(liveMomentaryLUFS.load(), -6.0f, 0.1);
  EXPECT_NEAR(meter.recentLUFS(30), -6.0f, 0.1);
}

TEST(LiveMeter, SilenceReadsMinus70Everywhere) {
  const std::vector<float> silence(48000 * 5, 0.0f);
  TALVENLoudness meter;
  meter.reset();
  feed(meter, {silence.data(), silence.data()}, static_cast<int64_t>(silence.size()), 512);
  EXPECT_EQ(meter.integratedLUFS(), -70.0f);
  EXPECT_EQ(liveMomentaryLUFS.load(), -70.0f);
  EXPECT_EQ(liveShortTermLUFS.load(), -70.0f);
}

// EBU Tech 3341 case 9 (short-term) and case 12 (momentary): tone bursts whose period
// equals the window, so the reading is -23.0 ±0.1 LUFS wherever the window sits.
TEST(LiveMeter, ShortTermAndMomentaryFollowTech3341) {
  std::vector<std::pair<double, double>> shortTerm, momentary;
  for (int i = 0; i < 5; ++i) shortTerm.insert(shortTerm.end(), {{1.34, -20}, {1.66, -30}});
  for (int i = 0; i < 25; ++i) momentary.insert(momentary.end(), {{0.18, -20}, {0.22, -30}});
  const std::vector<float> s = toneSequence(shortTerm, 48000);
  const std::vector<float> m = toneSequence(momentary, 48000);
  TALVENLoudness meter;
  meter.reset();
  feed(meter, {s.data(), s.data()}, static_cast<int64_t>(s.size()), 4800);
  EXPECT_NEAR(liveShortTermLUFS.load(), -23.0f, 0.1);
  meter.reset();
  feed(meter, {m.data(), m.data()}, static_cast<int64_t>(m.size()), 4800);
  EXPECT_NEAR(liveMomentaryLUFS.load(), -23.0f, 0.1);
}

TEST(LiveMeter, GatingHistoryStopsAfterOneHour) {
  // At 8 kHz a bucket is 800 frames: 36,000 gating blocks take one hour and 300 ms.
  const float rate = 8000;
  const std::vector<float> quiet = sine(440, 0.1, 1, rate);
  const std::vector<float> loud = sine(440, 0.9, 1, rate);
  TALVENLoudness meter;
  meter.offline = true;
  const float* q[] = {quiet.data()};
  for (int second = 0; second < 3601; ++second) feed(meter, {q[0]}, 8000, 800, rate);
  const float hour = meter.integratedLUFS();
  const float* l[] = {loud.data()};
  for (int second = 0; second < 10; ++second) feed(meter, {l[0]}, 8000, 800, rate);
  EXPECT_EQ(meter.integratedLUFS(), hour);
  EXPECT_NEAR(meter.recentLUFS(4), hour + 20 * std::log10(9.0f), 0.05);
}

TEST(LiveMeter, ResetEmptiesAndBlanksTheLiveReadings) {
  const std::vector<float> tone = sine(1000, 0.5, 2, 48000);
  for (bool offline : {false, true}) {
    SCOPED_TRACE(offline);
    TALVENLoudness meter;
    meter.offline = offline;
    feed(meter, {tone.data(), tone.data()}, static_cast<int64_t>(tone.size()), 4800);
    ASSERT_NEAR(meter.integratedLUFS(), -6.0f, 0.1);
    liveIntegratedLUFS = -12.0f;
    meter.reset();
    // A live meter carries the reset out on its next block, but reads empty at once.
    EXPECT_EQ(meter.integratedLUFS(), -70.0f);
    EXPECT_EQ(liveMomentaryLUFS.load(), -70.0f);
    EXPECT_EQ(liveShortTermLUFS.load(), -70.0f);
    EXPECT_EQ(liveIntegratedLUFS.load(), -70.0f);
    // Three buckets after the reset: no gating block yet, so nothing old survived.
    feed(meter, {tone.data(), tone.data()}, 3 * 4800, 4800);
    EXPECT_EQ(meter.integratedLUFS(), -70.0f);
  }
}

TEST(LiveMeter, ResetsFromAnotherThreadNeverTearTheMeter) {
  const std::vector<float> tone = sine(1000, 0.5, 1, 48000);
  TALVENLoudness meter;
  std::atomic<bool> done{false};
  std::thread render([&] {
    const float* ch[] = {tone.data(), tone.data()};
    for (int block = 0; block < 3000; ++block) meter.process(ch, 2, 4800, 48000);
    done = true;
  });
  while (!done) {
    meter.reset();
    const float value = meter.integratedLUFS();
    EXPECT_TRUE(value == -70.0f || std::fabs(value + 6.0f) < 0.1f) << value;
  }
  render.join();
  meter.reset();
  feed(meter, {tone.data(), tone.data()}, static_cast<int64_t>(tone.size()), 4800);
  EXPECT_NEAR(meter.integratedLUFS(), -6.0f, 0.1);
}

TEST(LiveMeter, FeedingAllocatesNothing) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  const std::vector<float> tone = sine(1000, 0.5, 1, 48000);
  TALVENLoudness& meter = TALVENLoudness::shared();
  std::vector<const float*> ch(16, tone.data());
  meter.process(ch.data(), 16, 512, 48000);
  const int64_t before = testalloc::allocationsOnThisThread();
  for (int block = 0; block < 90; ++block) {
    if (block == 40) meter.reset();
    meter.process(ch.data(), 16, 512, block < 60 ? 48000.0f : 96000.0f);
  }
  EXPECT_EQ(testalloc::allocationsOnThisThread() - before, 0);
}

}  // namespace

}  // namespace loudness_test
