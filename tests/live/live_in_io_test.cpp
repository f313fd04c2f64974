// The capture thread's block handling: what reaches the consumer for each shape
// of IO cycle, and the peaks it keeps, without a device.
#include "live/live_in_io.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace live_in_io_test {

namespace {

struct Received : TALVENLiveConsumer {
  int64_t frames = -1, channels = -1;
  const float* samples = nullptr;
  std::vector<float> copy;
  void onBlock(int64_t n, int64_t c, const float* s) noexcept override {
    frames = n;
    channels = c;
    samples = s;
    copy.assign(s, s + n * c);
  }
};

// A plane of exactly `frames` samples on the heap, so AddressSanitizer sees a read past its end.
std::unique_ptr<float[]> plane(size_t frames, float first) {
  std::unique_ptr<float[]> samples(new float[frames]);
  for (size_t k = 0; k < frames; ++k) samples[k] = first + float(k);
  return samples;
}

}  // namespace

TEST(LiveInIO, AMonoBufferIsCopiedWithStrideOne) {
  TALVENLiveInIO io(1);
  Received got;
  io.setConsumer(&got);
  const auto mono = plane(256, 1.0f);
  const TALVENInputBuffer buffers[] = {{1, 256 * 4, mono.get()}};
  io.handleIO(buffers, 1);
  EXPECT_EQ(got.frames, 256);
  EXPECT_EQ(got.channels, 1);
  EXPECT_NE(got.samples, mono.get());
  EXPECT_EQ(got.copy, std::vector<float>(mono.get(), mono.get() + 256));
  EXPECT_EQ(io.blocks(), 1u);
}

TEST(LiveInIO, OneInterleavedBufferIsHandedOnAsItIs) {
  TALVENLiveInIO io(2);
  Received got;
  io.setConsumer(&got);
  const auto stereo = plane(1024, 0.0f);
  const TALVENInputBuffer buffers[] = {{2, 1024 * 4, stereo.get()}};
  io.handleIO(buffers, 1);
  EXPECT_EQ(got.frames, 512);
  EXPECT_EQ(got.channels, 2);
  EXPECT_EQ(got.samples, stereo.get());
}

// Interleaved or separate, a cycle longer than 8,192 frames hands on its first 8,192.
TEST(LiveInIO, ALongCycleIsCutTo8192Frames) {
  for (const uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    TALVENLiveInIO io(2);
    Received got;
    io.setConsumer(&got);
    const auto first = plane(10'000 * channels, 0.5f);
    const auto second = plane(10'000, -0.5f);
    const TALVENInputBuffer interleaved[] = {{2, 10'000 * 2 * 4, first.get()}};
    const TALVENInputBuffer separate[] = {{1, 10'000 * 4, first.get()}, {1, 10'000 * 4, second.get()}};
    io.handleIO(channels == 2 ? interleaved : separate, channels == 2 ? 1 : 2);
    EXPECT_EQ(got.frames, 8192);
    EXPECT_EQ(got.channels, 2);
  }
}

// A later buffer shorter than the first is read for its own frames only; the rest are zeros.
TEST(LiveInIO, AShorterBufferIsNeverReadPastItsEnd) {
  TALVENLiveInIO io(3);
  Received got;
  io.setConsumer(&got);
  const auto a = plane(512, 1.0f), b = plane(100, 1000.0f), c = plane(512, -1.0f);
  const TALVENInputBuffer buffers[] = {{1, 512 * 4, a.get()}, {1, 100 * 4, b.get()}, {1, 512 * 4, c.get()}};
  io.handleIO(buffers, 3);
  ASSERT_EQ(got.frames, 512);
  for (size_t k = 0; k < 512; ++k) {
    EXPECT_EQ(got.copy[k * 3 + 0], a[k]);
    EXPECT_EQ(got.copy[k * 3 + 1], k < 100 ? b[k] : 0.0f) << k;
    EXPECT_EQ(got.copy[k * 3 + 2], c[k]);
  }
}

TEST(LiveInIO, PeaksAreHeldPerChannelAndLevelsFollowTheLatestBlock) {
  TALVENLiveInIO io(3);
  std::vector<float> loud{0.5f, -0.25f, 0.0f, 0.9f, 0.1f, -0.05f}, quiet(6, 0.01f);
  io.handleIO(std::vector<TALVENInputBuffer>{{3, 24, loud.data()}}.data(), 1);
  io.handleIO(std::vector<TALVENInputBuffer>{{3, 24, quiet.data()}}.data(), 1);
  EXPECT_EQ(io.chPeaks(), (std::vector<float>{0.9f, 0.25f, 0.05f}));
  EXPECT_EQ(io.peakHold(), 0.9f);
  EXPECT_EQ(io.levels(), (std::array<float, 2>{0.01f, 0.01f}));
  EXPECT_EQ(io.blocks(), 2u);
}

// A program that sends NaN or infinity: the consumer gets 0 there and the
// rest as sent, in either shape of cycle, the peaks stay numbers, the count
// says how many, the device's buffers are left alone and nothing is allocated.
TEST(LiveInIO, NonFiniteSamplesReachTheConsumerAsSilenceAndAreCounted) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const bool interleaved : {true, false}) {
    SCOPED_TRACE(interleaved ? "one interleaved buffer" : "a buffer per channel");
    TALVENLiveInIO io(2);
    Received got;
    got.copy.reserve(512);
    io.setConsumer(&got);
    std::vector<float> both(512, 0.5f), left(256, 0.5f), right(256, 0.5f);
    both[7] = nan, both[300] = -inf, left[7] = nan, right[150] = -inf;
    const std::vector<TALVENInputBuffer> cycle =
        interleaved ? std::vector<TALVENInputBuffer>{{2, 512 * 4, both.data()}}
                    : std::vector<TALVENInputBuffer>{{1, 256 * 4, left.data()}, {1, 256 * 4, right.data()}};
    const int64_t before = testalloc::allocationsOnThisThread();
    io.handleIO(cycle.data(), cycle.size());
    EXPECT_EQ(testalloc::allocationsOnThisThread() - before, 0);
    ASSERT_EQ(got.frames, 256);
    // Interleaved positions: left's frame 7 is sample 14, right's frame 150 sample 301.
    const size_t first = interleaved ? 7 : 14, second = interleaved ? 300 : 301;
    for (size_t i = 0; i < 512; ++i) EXPECT_EQ(got.copy[i], i == first || i == second ? 0.0f : 0.5f) << i;
    EXPECT_EQ(io.nonFinite(), 2u);
    EXPECT_EQ(io.chPeaks(), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_TRUE(std::isnan(interleaved ? both[7] : left[7])) << "the device's buffer is not ours";
  }
}

// Cycles without buffers, data or frames are dropped.
TEST(LiveInIO, MalformedCyclesAreDroppedSilently) {
  TALVENLiveInIO io(2);
  Received got;
  io.setConsumer(&got);
  const auto samples = plane(64, 1.0f);
  const std::vector<std::vector<TALVENInputBuffer>> cycles = {
      {{1, 256, nullptr}},
      {{2, 0, samples.get()}},
      {{1, 0, samples.get()}}};
  io.handleIO(nullptr, 0);
  for (const auto& cycle : cycles) io.handleIO(cycle.data(), cycle.size());
  EXPECT_EQ(got.frames, -1);
  EXPECT_EQ(io.blocks(), 0u);
}

}  // namespace live_in_io_test
