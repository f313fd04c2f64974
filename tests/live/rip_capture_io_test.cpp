// The recorder's capture thread side, fed directly: a period longer than
// 4,096 frames goes into the rings whole in pieces, the level is the latest
// slice's peak, a full ring drops the piece for every channel (counted) so
// the files stay aligned, and nothing is allocated.
#include "live/rip_capture_io.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace rip_capture_io_test {

TEST(RipCaptureIO, ALongPeriodGoesWholeInPiecesAFullRingDropsItForAllAndNothingAllocates) {
  constexpr uint32_t frames = 10'000;
  std::vector<float> a(frames), b(frames), c(frames, 0.25f);
  std::iota(a.begin(), a.end(), 1.0f);
  for (uint32_t i = 0; i < frames; ++i) b[i] = -a[i];
  b[100] = -20'000.0f;  // loud, but not in the last slice
  const float* planes[] = {a.data(), b.data(), c.data()};
  auto levels = std::make_unique<std::atomic<float>[]>(3);
  std::atomic<uint64_t> overruns{0}, lateCycles{0}, nonFinite{0};
  RipChannelRing ringA(16'384), ringB(16'384);
  RipCaptureIO io({0, 1}, 3, levels.get(), overruns, lateCycles, nonFinite);
  io.record(0, &ringA);
  io.record(1, &ringB);

  const int64_t before = testalloc::allocationsOnThisThread();
  io.captureBlock(planes, 3, frames);
  EXPECT_EQ(testalloc::allocationsOnThisThread() - before, 0);
  ASSERT_EQ(ringA.available(), frames);
  std::vector<float> taken(frames);
  ringA.take(taken.data(), frames);
  EXPECT_EQ(taken, a);
  EXPECT_EQ(levels[0].load(), 10'000.0f);  // the last slice: frames 8,192 … 9,999
  EXPECT_EQ(levels[1].load(), 10'000.0f);
  EXPECT_EQ(levels[2].load(), 0.0f) << "a channel not metered stays 0";
  EXPECT_EQ(overruns.load(), 0u);

  // Ring B still holds 10,000 of its 16,384: its second piece finds no room,
  // so both rings leave it out and take the first and the last.
  io.captureBlock(planes, 3, frames);
  EXPECT_EQ(ringA.available(), 4'096 + 1'808);
  EXPECT_EQ(ringB.available(), 10'000 + 4'096 + 1'808);
  EXPECT_EQ(overruns.load(), 1u);
}

// A program that sends NaN or infinity: the take holds 0 there and the rest
// as sent, the meter stays a number, the count says how many, and the port's
// own buffer is left as it was.
TEST(RipCaptureIO, NonFiniteSamplesAreRecordedAsSilenceAndCounted) {
  constexpr uint32_t frames = 6'000;
  std::vector<float> a(frames, 0.5f), b(frames, -0.25f);
  a[10] = std::numeric_limits<float>::quiet_NaN();
  a[5'000] = std::numeric_limits<float>::infinity();
  b[4'097] = -std::numeric_limits<float>::infinity();
  const std::vector<float> sentA = a;
  const float* planes[] = {a.data(), b.data()};
  auto levels = std::make_unique<std::atomic<float>[]>(2);
  std::atomic<uint64_t> overruns{0}, lateCycles{0}, nonFinite{0};
  RipChannelRing ringA(16'384), ringB(16'384);
  RipCaptureIO io({0, 1}, 2, levels.get(), overruns, lateCycles, nonFinite);
  io.record(0, &ringA);
  io.record(1, &ringB);

  const int64_t before = testalloc::allocationsOnThisThread();
  io.captureBlock(planes, 2, frames);
  EXPECT_EQ(testalloc::allocationsOnThisThread() - before, 0);
  EXPECT_EQ(nonFinite.load(), 3u);
  std::vector<float> takenA(frames), takenB(frames);
  ASSERT_EQ(ringA.available(), frames);
  ringA.take(takenA.data(), frames);
  ringB.take(takenB.data(), frames);
  for (uint32_t i = 0; i < frames; ++i) {
    EXPECT_EQ(takenA[i], i == 10 || i == 5'000 ? 0.0f : 0.5f) << i;
    EXPECT_EQ(takenB[i], i == 4'097 ? 0.0f : -0.25f) << i;
  }
  EXPECT_EQ(levels[0].load(), 0.5f);
  EXPECT_EQ(levels[1].load(), 0.25f);
  EXPECT_EQ(std::memcmp(a.data(), sentA.data(), frames * sizeof(float)), 0) << "the port's buffer is not ours";
}

}  // namespace rip_capture_io_test
