#include "core/keyframe.h"

#include <gtest/gtest.h>

#include <vector>

namespace keyframe_test {
namespace {

TALVENKeyframe volumeAt(double time, float volume, std::optional<TALVENInterpolation> interpolation) {
  TALVENKeyframe k;
  k.time = time;
  k.volume = volume;
  k.interpolation = interpolation;
  return k;
}

}  // namespace

// Volume 0.2 at 1 s and 0.6 at 3 s under each interpolation.
TEST(KeyframeEvaluation, TwoKeyframes) {
  using I = TALVENInterpolation;
  struct Case {
    std::optional<I> interpolation;
    double t;
    float volume;
  };
  const Case cases[] = {
      // Before the first keyframe every interpolation holds the first value.
      {I::linear, 0.5, 0.2f},
      {I::smooth, 0.5, 0.2f},
      {I::step, 0.5, 0.2f},
      {std::nullopt, 0.5, 0.2f},
      {I::linear, 2.0, 0.4f},
      {I::smooth, 2.0, 0.4f},
      {I::smooth, 1.5, 0.2625f},
      {std::nullopt, 1.5, 0.2625f},  // absent means smooth
      {I::linear, 1.5, 0.3f},
      // Step jumps exactly at the next keyframe's time.
      {I::step, 2.999, 0.2f},
      {I::step, 3.0, 0.6f},
      // After the last keyframe its own values apply.
      {I::smooth, 10.0, 0.6f},
      {I::linear, 3.0, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "t=" << c.t << " interpolation="
                                      << (c.interpolation ? rawValue(*c.interpolation) : "absent"));
    const std::vector<TALVENKeyframe> keys{volumeAt(1.0, 0.2f, c.interpolation), volumeAt(3.0, 0.6f, c.interpolation)};
    const TALVENKeyframeSample s = evaluateKeyframes(keys, c.t);
    ASSERT_TRUE(s.volume.has_value());
    EXPECT_NEAR(*s.volume, c.volume, 1e-6);
    EXPECT_FALSE(s.position.has_value());
  }
}

TEST(KeyframeEvaluation, EdgeLists) {
  EXPECT_FALSE(evaluateKeyframes({}, 1.0).volume.has_value());

  const std::vector<TALVENKeyframe> one{volumeAt(2.0, 0.7f, TALVENInterpolation::linear)};
  for (double t : {0.0, 2.0, 9.0}) EXPECT_FLOAT_EQ(*evaluateKeyframes(one, t).volume, 0.7f);

  // Two keyframes at one time: from that time on the later one is current.
  const std::vector<TALVENKeyframe> same{volumeAt(1.0, 0.1f, TALVENInterpolation::linear),
                                         volumeAt(1.0, 0.5f, TALVENInterpolation::linear),
                                         volumeAt(2.0, 0.9f, TALVENInterpolation::linear)};
  EXPECT_FLOAT_EQ(*evaluateKeyframes(same, 1.0).volume, 0.5f);
  EXPECT_FLOAT_EQ(*evaluateKeyframes(same, 1.5).volume, 0.7f);
  const std::vector<TALVENKeyframe> sameAtEnd{same[0], same[1]};
  EXPECT_FLOAT_EQ(*evaluateKeyframes(sameAtEnd, 1.0).volume, 0.5f);
  EXPECT_FLOAT_EQ(*evaluateKeyframes(sameAtEnd, 5.0).volume, 0.5f);
}

TEST(KeyframeEvaluation, ValuesTravelOnlyBetweenKeyframesThatCarryThem) {
  TALVENKeyframe a;
  a.time = 0;
  a.interpolation = TALVENInterpolation::linear;
  a.position = TALVENPosition{0, 1, -2};
  a.volume = 0.0f;
  a.spread = 0.0f;
  TALVENKeyframe b = a;
  b.time = 2;
  b.position = TALVENPosition{4, 1, 2};
  b.volume = 1.0f;
  b.spread.reset();
  b.pitchShift = 3.0f;
  TALVENKeyframe c = b;
  c.time = 4;
  c.position.reset();

  const std::vector<TALVENKeyframe> keys{a, b, c};
  const TALVENKeyframeSample mid = evaluateKeyframes(keys, 1.0);
  ASSERT_TRUE(mid.position.has_value());
  EXPECT_EQ(*mid.position, (TALVENPosition{2, 1, 0}));
  EXPECT_FLOAT_EQ(*mid.volume, 0.5f);
  EXPECT_FALSE(mid.spread.has_value());      // the next keyframe lacks it
  EXPECT_FALSE(mid.pitchShift.has_value());  // the current keyframe lacks it

  // A position followed by a keyframe without one: the position is left where it was.
  const TALVENKeyframeSample late = evaluateKeyframes(keys, 3.0);
  EXPECT_FALSE(late.position.has_value());
  EXPECT_FLOAT_EQ(*late.pitchShift, 3.0f);
  EXPECT_FALSE(evaluateKeyframes(keys, 6.0).position.has_value());
}

// The current keyframe's interpolation shapes the travel, not the next one's.
TEST(KeyframeEvaluation, CurrentKeyframeChoosesTheShape) {
  const std::vector<TALVENKeyframe> keys{volumeAt(0.0, 0.0f, TALVENInterpolation::step),
                                         volumeAt(1.0, 1.0f, TALVENInterpolation::linear),
                                         volumeAt(2.0, 0.0f, TALVENInterpolation::linear)};
  EXPECT_FLOAT_EQ(*evaluateKeyframes(keys, 0.5).volume, 0.0f);
  EXPECT_FLOAT_EQ(*evaluateKeyframes(keys, 1.25).volume, 0.75f);
}

}  // namespace keyframe_test
