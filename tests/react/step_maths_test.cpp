// The step maths: group lengths on the sample clock, ease curves, decibel gain
// fades, the jitter hash against an independent implementation, pattern
// parameters by name and the editor's duration text.
#include "react/step_maths.h"

#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace step_maths_test {

namespace {

// Sets the four fields that decide a step's length and leaves the rest at their defaults. The time
// is in milliseconds, as the 500 that becomes 24,000 samples at 48 kHz shows; zero for time or bpm
// means the step has none of its own.
ActionStep step(const char* cmd, double beats, double time = 0, double bpm = 0) {
  ActionStep s;
  s.cmd = cmd;
  s.beats = beats;
  s.time = time;
  s.bpm = bpm;
  return s;
}

}  // namespace

TEST(StepMaths, GroupLengthIsTheLongestTimedStep) {
  struct Case {
    const char* name;
    std::vector<ActionStep> group;
    int64_t samples;
  };
  // Neither beats nor time is set here, so the 5000, 300 and 800 below would show up in the result
  // if the group length counted them.
  ActionStep faded = step("start", 0);
  faded.dur = 5000;
  faded.fade = 300;
  faded.fadeIn = 800;
  // At 120 bpm a beat is 24,000 samples, so 2 beats give 48,000, and the step's own 60 bpm doubles
  // that. In the fourth case the steps of a group run side by side: 4 beats give 96,000, not the
  // 120,000 of a sum.
  const Case cases[] = {
      {"2 beats at 120 bpm", {step("move", 2)}, 48000},
      {"the step's own 60 bpm", {step("move", 2, 0, 60)}, 96000},
      {"time wins over beats", {step("move", 2, 500)}, 24000},
      {"the longest step", {step("move", 1), step("wait", 4)}, 96000},
      {"fades and durations do not count", {faded}, 0},
      {"an empty group", {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(groupLengthSamples(c.group, 120, 48000), c.samples) << c.name;
  // Beats cannot become samples without a tempo, so the length is 0 rather than the result of a
  // division by zero.
  EXPECT_EQ(groupLengthSamples({step("move", 2)}, 0, 48000), 0);  // no tempo
}

TEST(StepMaths, EaseCurvesClampTheirInputFirst) {
  struct Case {
    const char* curve;
    float t;
    float value;
  };
  // The clamp is on the input, not the result: elastic at 0.5 overshoots to 1.015625, while an
  // input of 1.7 ends at 1 and -0.3 or NaN at 0. Snap jumps to 1 for the smallest input above 0.
  const Case cases[] = {
      {"bounce", 1, 1},          {"elastic", 0.5f, 1.015625f}, {"snap", 0.001f, 1}, {"snap", 0, 0},
      {"unknown", 1.7f, 1},      {"lin", -0.3f, 0},            {"in", 0.5f, 0.25f}, {"out", 0.5f, 0.75f},
      {"inout", 0.25f, 0.125f},  {"inout", 0.75f, 0.875f},     {"elastic", 0, 0},   {"elastic", 1, 1},
      {"bounce", 0.2f, 0.3025f}, {"lin", NAN, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(easeValue(c.curve, c.t), c.value, 2e-6) << c.curve << " " << c.t;
}

TEST(StepMaths, GainFadesRunInDecibels) {
  // A gain of 0 counts as -100 dB during the fade, so halfway from 1 is -50 dB: 10^(-50/20) =
  // 0.00316.
  EXPECT_NEAR(gainInterpDB("lin", 0.5f, 1, 0), 0.00316228, 1e-7);
  // The end of a fade to silence must be exactly 0, not the 0.00001 that -100 dB would leave
  // sounding.
  EXPECT_EQ(gainInterpDB("lin", 1, 1, 0), 0.0f);
  EXPECT_EQ(gainInterpDB("lin", 0, 0, 1), 0.0f);
  EXPECT_NEAR(gainInterpDB("lin", 0.5f, 0, 1), 0.00316228, 1e-7);
  // The target of 10 is held to the ceiling of 4.
  EXPECT_EQ(gainInterpDB("lin", 1, 1, 10), 4.0f);
  // The ease curve runs first and its result moves the decibels: 0.5 eased in is 0.25, a quarter
  // of the way from 0 to -20 dB, which is -5 dB.
  EXPECT_NEAR(gainInterpDB("in", 0.5f, 1, 0.1f), std::pow(10.0, -20 * 0.25 / 20), 1e-6);
}

TEST(StepMaths, JitterFollowsFnv1aOfTheSeed) {
  EXPECT_EQ(fnv1a32(""), 0x811c9dc5u);
  EXPECT_EQ(fnv1a32("a"), 0xe40c292cu);
  EXPECT_EQ(fnv1a32("foobar"), 0xbf9cf968u);
  // An amount of zero or less gives no offset at all, whatever the seed.
  EXPECT_EQ(stepJitter("obj7|session.beat|0|1", 0), TALVENPosition{});
  EXPECT_EQ(stepJitter("obj7|session.beat|0|1", -1), TALVENPosition{});

  // An implementation of the hash written apart, in Python, judges the offsets.
  std::string out;
  // Each axis hashes the seed with its own suffix. The top 24 bits of the hash divided by 2^24 lie
  // in [0, 1), are stretched to [-1, 1) and then scaled by the amount, here 0.5. The third seed
  // has a non-ASCII letter, so the hash must run over unsigned UTF-8 bytes.
  ASSERT_EQ(testenv::runPython(R"py(
def fnv(b):
    h = 0x811c9dc5
    for c in b:
        h = ((h ^ c) * 16777619) & 0xffffffff
    return h
for seed in ["obj7|session.beat|0|1", "obj7|session.beat|0|2", "Böhm|app.x|3|0"]:
    print(" ".join(repr(((fnv((seed + s).encode()) >> 8) / 2**24 * 2 - 1) * 0.5) for s in ["|x", "|y", "|z"]))
)py",
                                &out),
            0);
  std::istringstream lines(out);
  // These seeds must match the Python list in content and order, since the output is read back one
  // line per seed.
  for (const char* seed : {"obj7|session.beat|0|1", "obj7|session.beat|0|2", "Böhm|app.x|3|0"}) {
    double x = 0, y = 0, z = 0;
    lines >> x >> y >> z;
    const TALVENPosition p = stepJitter(seed, 0.5f);
    SCOPED_TRACE(seed);
    EXPECT_NEAR(p.x, x, 1e-7);
    EXPECT_NEAR(p.y, y, 1e-7);
    EXPECT_NEAR(p.z, z, 1e-7);
    for (float v : {p.x, p.y, p.z}) {
      EXPECT_GE(v, -0.5f);
      // The upper bound is strict because the largest 24-bit value is still one step short of
      // 2^24.
      EXPECT_LT(v, 0.5f);
    }
    EXPECT_EQ(stepJitter(seed, 0.5f), p);
  }
}

// Radius stops at 1 and offX at -5, while dir keeps only the sign, so -0.1 becomes -1.
TEST(StepMaths, PatternParametersByNameHoldTheirRanges) {
  PatternParams p;
  setPatternParamValue(p, "radius", 2);
  EXPECT_EQ(p.radius, 1);
  setPatternParamValue(p, "dir", -0.1f);
  EXPECT_EQ(p.dir, -1);
  setPatternParamValue(p, "offX", -9);
  EXPECT_EQ(p.offX, -5);
  setPatternParamValue(p, "a", 17);
  EXPECT_EQ(patternParamValue(p, "a"), 17);
  // An unknown name and a NaN are both ignored, so the whole struct must compare equal to this
  // copy; reading an unknown name gives 0.
  const PatternParams before = p;
  setPatternParamValue(p, "tiltX", 40);
  setPatternParamValue(p, "height", NAN);
  EXPECT_EQ(p, before);
  EXPECT_EQ(patternParamValue(p, "tiltX"), 0);
  EXPECT_EQ(patternParamValue(p, "radius"), 1);
}

TEST(StepMaths, DurationTextCountsBeatsOfTheLongestStepPerGroup) {
  const testenv::BundleLanguage english(QStringLiteral("en"));
  // The groups run one after another, so their lengths add up: 2 beats, then 500 ms, which is 1
  // beat at 120 bpm.
  const ActionSequence threeBeats{{step("move", 2)}, {step("wait", 0, 500)}};
  EXPECT_EQ(sequenceBeats(threeBeats, 120), 3);
  EXPECT_EQ(actionDurationText(threeBeats, 120), QStringLiteral("3 beats"));
  // The first group counts its longer step, 0.5. The second lasts one beat at its own 60 bpm, a
  // full second, which is 2 beats at 120, so the total is 2.5.
  const ActionSequence half{{step("move", 0.5), step("wait", 0.25)}, {step("move", 1, 0, 60)}};
  EXPECT_EQ(actionDurationText(half, 120), QStringLiteral("2.5 beats"));
  EXPECT_EQ(actionDurationText({{step("pattern", 0)}}, 120), QStringLiteral("instant"));
  EXPECT_EQ(actionDurationText({}, 120), QStringLiteral("instant"));
  EXPECT_EQ(sequenceBeats({{step("move", 2)}}, 0), 2);  // no tempo at all: the step's own beats
}

}  // namespace step_maths_test
