#include "engine/binaural.h"

#include "support/allocation_counter.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

namespace binaural_test {
namespace {

struct Ears {
  std::vector<float> left, right;
};

// Renders one input per source (all of `frames` samples) in blocks of `block` frames.
Ears render(TALVENBinaural& b, const std::vector<std::vector<float>>& inputs, int frames, int block) {
  Ears ears{std::vector<float>(frames), std::vector<float>(frames)};
  std::vector<const float*> pointers(inputs.size());
  for (int at = 0; at < frames; at += block) {
    for (size_t i = 0; i < inputs.size(); ++i) pointers[i] = inputs[i].empty() ? nullptr : inputs[i].data() + at;
    b.process(pointers.data(), static_cast<int>(pointers.size()), ears.left.data() + at,
              ears.right.data() + at, std::min(block, frames - at));
  }
  return ears;
}

TALVENBinaural configured(std::vector<TALVENPosition> positions, float rate = 48000) {
  TALVENBinaural b;
  b.configure(positions, rate, 1, 1, binauralHeadRadius);
  return b;
}

// The lag (samples) by which `late` trails `early`: the peak of their cross-correlation.
int64_t crossCorrelationLag(const std::vector<float>& late, const std::vector<float>& early, int64_t maxLag) {
  int64_t best = 0;
  double bestValue = -1e300;
  for (int64_t lag = -maxLag; lag <= maxLag; ++lag) {
    double sum = 0;
    for (int64_t t = 0; t < static_cast<int64_t>(late.size()); ++t)
      if (t - lag >= 0 && t - lag < static_cast<int64_t>(early.size())) sum += double(late[t]) * early[t - lag];
    if (sum > bestValue) bestValue = sum, best = lag;
  }
  return best;
}

std::vector<float> impulseAt(int64_t frames, int64_t at) {
  std::vector<float> x(frames, 0.0f);
  x[at] = 1.0f;
  return x;
}

std::vector<float> noise(int64_t frames, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-1, 1);
  std::vector<float> x(frames);
  for (float& v : x) v = d(gen);
  return x;
}

}  // namespace

// A click at the listener's right reaches the left ear later by the head's
// interaural delay, also when the delay straddles block boundaries: around half
// the head, (r/c)(π/2 + 1) = 0.656 ms for the 8.75 cm head.
TEST(Binaural, InterauralDelayByCrossCorrelation) {
  for (const auto& [rate, lag] : {std::pair{48000.0f, 31}, {96000.0f, 62}}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    TALVENBinaural b = configured({{2, 0, 0}}, rate);
    EXPECT_EQ(b.delayLeft(0), lag);
    EXPECT_EQ(b.delayRight(0), 0);
    const Ears ears = render(b, {impulseAt(600, 90)}, 600, 100);
    EXPECT_EQ(crossCorrelationLag(ears.left, ears.right, 63), lag);
    EXPECT_EQ(crossCorrelationLag(ears.right, ears.right, 63), 0);
    // The leading ear answers on the click's own sample.
    EXPECT_EQ(ears.right[89], 0.0f);
    EXPECT_NE(ears.right[90], 0.0f);
    EXPECT_EQ(ears.left[90 + lag - 1], 0.0f);
    EXPECT_NE(ears.left[90 + lag], 0.0f);
  }
}

TEST(Binaural, MirroredSourceSwapsTheEars) {
  const std::vector<float> x = noise(2000, 7);
  for (const TALVENPosition p : {TALVENPosition{1.3f, 0.4f, 0.7f}, {0.2f, -1.0f, -2.5f}, {1.9696156f, 0, -0.34729615f}}) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
    TALVENBinaural right = configured({p}), left = configured({{-p.x, p.y, p.z}});
    const Ears a = render(right, {x}, 2000, 256), b = render(left, {x}, 2000, 256);
    for (int t = 0; t < 2000; ++t) {
      ASSERT_NEAR(a.left[t], b.right[t], 1e-6f) << t;
      ASSERT_NEAR(a.right[t], b.left[t], 1e-6f) << t;
    }
  }
}

TEST(Binaural, SameOutputAtAnyBlockSize) {
  std::vector<TALVENPosition> rig = {{-1, 0, 1.7f}, {1, 0, 1.7f}, {0, 0, 2}, {-1.97f, 0, -0.35f}, {1, 1.41f, -1}};
  std::vector<std::vector<float>> inputs;
  for (unsigned i = 0; i < rig.size(); ++i) inputs.push_back(noise(3000, i));
  TALVENBinaural whole = configured(rig);
  const Ears reference = render(whole, inputs, 3000, 3000);
  for (int block : {1, 7, 64, 480}) {
    SCOPED_TRACE(testing::Message() << "block " << block);
    TALVENBinaural b = configured(rig);
    const Ears ears = render(b, inputs, 3000, block);
    EXPECT_EQ(ears.left, reference.left);
    EXPECT_EQ(ears.right, reference.right);
    EXPECT_EQ(b.ringPosition(), 3000 % 64);
  }
}

// Delays and gains of a few directions, as the spherical-head model gives them:
// the ear facing a source hears it at once, the other one after the path around
// the head; a source ahead or behind reaches both ears r/c = 12 samples late.
TEST(Binaural, DelaysAndGainsOfKnownDirections) {
  struct Case {
    const char* what;
    TALVENPosition p;
    int32_t left, right;
  };
  const Case cases[] = {
      {"right", {2, 0, 0}, 31, 0},
      {"ahead", {0, 0, 2}, 12, 12},
      {"behind", {0, 0, -2}, 12, 12},
      {"L at -30 degrees", {-0.99999994f, 0, 1.7320509f}, 6, 18},
      {"Lss at -100 degrees", {-1.9696156f, 0, -0.34729615f}, 0, 29},
      {"Lrs at -142 degrees", {-1.2313232f, 0, -1.5760212f}, 4, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TALVENBinaural b = configured({c.p});
    EXPECT_EQ(b.delayLeft(0), c.left);
    EXPECT_EQ(b.delayRight(0), c.right);
  }
  // Gain: inverse distance from 0.5 m on, lowered by elevation.
  const TALVENBinaural gains = configured({{0, 0, 2}, {0, 0, 0.1f}, {0, 1.5f, 2}, {0, 0, 0}});
  EXPECT_FLOAT_EQ(gains.gainLeft(0), 0.5f);
  EXPECT_FLOAT_EQ(gains.gainLeft(1), 2.0f);
  EXPECT_FLOAT_EQ(gains.gainRight(2), (1 - 0.15f * 1.5f / 2.5f) / 2.5f);
  // On the listener: 0.1 mm away, delayed and shadowed as straight ahead.
  EXPECT_FLOAT_EQ(gains.gainLeft(3), 2.0f);
  EXPECT_EQ(gains.delayLeft(3), 12);
  EXPECT_EQ(gains.delayRight(3), 12);
  EXPECT_EQ(gains.shadowLeft(3).b0, gains.shadowLeft(0).b0);
}

// The difference between the ears against the spherical-head formula
// (r/c)(θ + sin θ) of a source at azimuth θ, for heads and rates whose far ear
// fits the 64-sample ring: within the one sample that whole-sample delays can
// lose on each ear.
TEST(Binaural, InterauralDifferenceFollowsTheSphericalHead) {
  for (const auto& [rate, radius] : {std::pair{44100.0f, 0.15f}, {48000.0f, 0.05f}, {48000.0f, 0.0875f},
                                     {48000.0f, 0.15f}, {96000.0f, 0.0875f}})
    for (const float degrees : {0.0f, 15.0f, 30.0f, 45.0f, 60.0f, 75.0f, 90.0f}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, r " << radius << ", " << degrees << "°");
      const double theta = degrees * std::numbers::pi / 180;
      TALVENBinaural b;
      b.configure(std::vector<TALVENPosition>{{float(2 * std::sin(theta)), 0, float(2 * std::cos(theta))}}, rate, 1,
                  1, radius);
      const double expected = rate * radius / 343.0 * (theta + std::sin(theta));
      EXPECT_NEAR(b.delayLeft(0) - b.delayRight(0), expected, 1.0);
      EXPECT_LE(b.delayRight(0), b.delayLeft(0));
    }
}

// The head shadow judged by scipy's freqz: unity at DC and the model's
// high-frequency gain α at Nyquist, for the facing ear, the side, the deepest
// shadow at 150° and the far ear.
TEST(Binaural, HeadShadowResponseByFreqz) {
  const std::pair<float, double> cases[] = {
      {0.0f, 2.0}, {std::numbers::pi_v<float> / 2, 0.75643}, {2.6179936f, 0.1}, {std::numbers::pi_v<float>, 0.28143}};
  std::ostringstream script;
  script.precision(9);
  script << "import numpy as np\nfrom scipy.signal import freqz\nfor b0, b1, a1 in [";
  for (const auto& [theta, alpha] : cases) {
    const TALVENShadowFilter f = binauralShadowFilter(theta, binauralHeadRadius, 48000, 1);
    script << "(" << f.b0 << "," << f.b1 << "," << f.a1 << "),";
  }
  script << R"PY(]:
    _, h = freqz([b0, b1], [1, a1], worN=[0, 24000], fs=48000)
    print('%.6f %.6f' % tuple(20 * np.log10(np.abs(h))))
)PY";
  std::string printed;
  ASSERT_EQ(testenv::runPython(script.str(), &printed), 0);
  std::istringstream lines(printed);
  for (const auto& [theta, alpha] : cases) {
    SCOPED_TRACE(testing::Message() << theta << " rad");
    double dc = 0, nyquist = 0;
    ASSERT_TRUE(lines >> dc >> nyquist);
    EXPECT_NEAR(dc, 0.0, 0.001);
    EXPECT_NEAR(nyquist, 20 * std::log10(alpha), 0.001);
  }
  // The facing and far ears of a lateral source at 48 kHz.
  const TALVENBinaural side = configured({{2, 0, 0}});
  EXPECT_NEAR(side.shadowRight(0).b0, 1.96077f, 1e-5f);
  EXPECT_NEAR(side.shadowRight(0).b1, -1.88231f, 1e-5f);
  EXPECT_NEAR(side.shadowLeft(0).b0, 0.30962f, 1e-5f);
  EXPECT_NEAR(side.shadowLeft(0).b1, -0.23116f, 1e-5f);
  EXPECT_NEAR(side.shadowLeft(0).a1, -0.92154f, 1e-5f);
  EXPECT_EQ(side.shadowLeft(0).a1, side.shadowRight(0).a1);
}

TEST(Binaural, ParametersAreHeldToTheirRanges) {
  TALVENBinaural b;
  b.configure(std::vector<TALVENPosition>{{2, 0, 0}}, 48000, 5, -1, 0.3f);
  EXPECT_EQ(b.itdScale(), 2.0f);
  EXPECT_EQ(b.shadowScale(), 0.0f);
  EXPECT_EQ(b.headRadius(), 0.15f);
  // No shadow: flat filters.
  EXPECT_EQ(b.shadowLeft(0).b0, 1.0f);
  EXPECT_EQ(b.shadowLeft(0).b1, b.shadowLeft(0).a1);
  TALVENBinaural same;
  same.configure(std::vector<TALVENPosition>{{2, 0, 0}}, 48000, 2, 0, 0.15f);
  EXPECT_EQ(b.delayLeft(0), same.delayLeft(0));
  b.configure(std::vector<TALVENPosition>{{2, 0, 0}}, 48000, 1, 1, 0.01f);
  EXPECT_EQ(b.headRadius(), 0.05f);
  // The widest head at twice the ITD and 96 kHz needs 173 samples: the ring's 63.
  b.configure(std::vector<TALVENPosition>{{2, 0, 0}}, 96000, 2, 1, 0.15f);
  EXPECT_EQ(b.delayLeft(0), 63);
}

// Sources sum at 1/√n: n identical sources give √n times one of them.
TEST(Binaural, SourcesAreNormalisedBySquareRootOfTheirCount) {
  const std::vector<float> x = noise(256, 3);
  TALVENBinaural one = configured({{0.5f, 0, 1}});
  const Ears single = render(one, {x}, 256, 256);
  for (int n : {4, 32}) {
    SCOPED_TRACE(n);
    TALVENBinaural many = configured(std::vector<TALVENPosition>(n, {0.5f, 0, 1}));
    const Ears sum = render(many, std::vector<std::vector<float>>(n, x), 256, 256);
    for (int t = 0; t < 256; ++t) ASSERT_NEAR(sum.left[t], single.left[t] * std::sqrt(float(n)), 1e-5f);
  }
}

TEST(Binaural, SourceCountEdges) {
  // No sources: both outputs silent (overwritten) and the ring stays.
  TALVENBinaural empty;
  std::vector<float> left(64, 5.0f), right(64, 5.0f);
  const std::vector<float> x = noise(64, 1);
  const float* in = x.data();
  empty.process(&in, 1, left.data(), right.data(), 64);
  EXPECT_EQ(left, std::vector<float>(64, 0.0f));
  EXPECT_EQ(right, std::vector<float>(64, 0.0f));
  EXPECT_EQ(empty.ringPosition(), 0);
  // 40 positions configure 32 sources; buffers 33 to 40 are never read.
  TALVENBinaural full = configured(std::vector<TALVENPosition>(40, {1, 0, 1}));
  EXPECT_EQ(full.sourceCount(), 32);
  std::vector<std::vector<float>> inputs(40, noise(64, 2));
  for (size_t i = 32; i < 40; ++i) inputs[i].assign(64, NAN);
  const Ears ears = render(full, inputs, 64, 64);
  for (float v : ears.left) ASSERT_TRUE(std::isfinite(v));
  // Fewer buffers than sources: only those count. A missing buffer counts in the
  // normalisation but adds nothing.
  TALVENBinaural two = configured({{1, 0, 1}, {-1, 0, 1}});
  const Ears first = render(two, {x}, 64, 64);
  TALVENBinaural twoAgain = configured({{1, 0, 1}, {-1, 0, 1}});
  const Ears withNull = render(twoAgain, {x, {}}, 64, 64);
  for (int t = 0; t < 64; ++t) ASSERT_NEAR(withNull.left[t], first.left[t] / std::sqrt(2.0f), 1e-6f);
}

// A move keeps the delay lines and filters and glides across one block: a
// 500 Hz tone steps between two samples at most twice as far as held still
// (near and far moves, the far ear's delay sliding 30 samples), and once the
// block is past and the filters have settled, the source sounds exactly as one
// placed there from the start.
TEST(Binaural, AMovedSourceGlidesThereWithoutAStep) {
  const auto at = [](double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return TALVENPosition{float(1.5 * std::sin(a)), 0.0f, float(1.5 * std::cos(a))};
  };
  constexpr int kBlock = 512, kFrames = 8 * kBlock, kMoveBlock = 4;
  std::vector<float> tone(kFrames);
  for (int t = 0; t < kFrames; ++t) tone[size_t(t)] = float(0.5 * std::sin(2 * std::numbers::pi * 500 * t / 48000.0));
  const auto largestStep = [](const Ears& e, int from) {
    float step = 0;
    for (const auto* ear : {&e.left, &e.right})
      for (size_t t = size_t(from) + 1; t < ear->size(); ++t)
        step = std::max(step, std::abs((*ear)[t] - (*ear)[t - 1]));
    return step;
  };
  const std::pair<double, double> moves[] = {{30, 31}, {30, 60}, {0, 90}, {90, -90}};
  for (const auto& [from, to] : moves) {
    SCOPED_TRACE(testing::Message() << from << "° to " << to << "°");
    TALVENBinaural placed = configured({at(to)});
    const Ears there = render(placed, {tone}, kFrames, kBlock);
    TALVENBinaural moving = configured({at(from)});
    const Ears before = render(moving, {std::vector<float>(tone.begin(), tone.begin() + kMoveBlock * kBlock)},
                               kMoveBlock * kBlock, kBlock);
    moving.moveSources(std::vector<TALVENPosition>{at(to)});
    const Ears after = render(moving, {std::vector<float>(tone.begin() + kMoveBlock * kBlock, tone.end())},
                              kFrames - kMoveBlock * kBlock, kBlock);
    Ears whole = before;
    whole.left.insert(whole.left.end(), after.left.begin(), after.left.end());
    whole.right.insert(whole.right.end(), after.right.begin(), after.right.end());
    const float still = std::max(largestStep(there, kBlock), largestStep(before, kBlock));
    EXPECT_LE(largestStep(whole, kBlock), 2 * still);
    EXPECT_EQ(moving.delayLeft(0), placed.delayLeft(0));
    EXPECT_EQ(moving.delayRight(0), placed.delayRight(0));
    for (int t = (kMoveBlock + 2) * kBlock; t < kFrames; ++t) {
      ASSERT_NEAR(whole.left[size_t(t)], there.left[size_t(t)], 1e-5f) << "frame " << t;
      ASSERT_NEAR(whole.right[size_t(t)], there.right[size_t(t)], 1e-5f) << "frame " << t;
    }
  }
}

TEST(Binaural, ProcessAllocatesNothing) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  TALVENBinaural b = configured(std::vector<TALVENPosition>(16, {1, 0.5f, 1}));
  std::vector<std::vector<float>> inputs(16, noise(512, 4));
  std::vector<const float*> pointers;
  for (auto& in : inputs) pointers.push_back(in.data());
  std::vector<float> left(512), right(512);
  const std::vector<TALVENPosition> moved(16, {-1, 0.5f, 1});
  const int64_t before = testalloc::allocationsOnThisThread();
  b.process(pointers.data(), 16, left.data(), right.data(), 512);
  b.moveSources(moved);
  b.process(pointers.data(), 16, left.data(), right.data(), 512);
  EXPECT_EQ(testalloc::allocationsOnThisThread() - before, 0);
}

}  // namespace binaural_test
