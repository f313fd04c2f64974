// Numbers from a project file are outside input: 1e308 is legal JSON. They are
// kept as they stand in the file, and every whole count the runtime makes of
// them saturates instead of overflowing (the sanitizer pass of CI runs this
// suite under UndefinedBehaviorSanitizer, which aborts on an undefined cast).
#include "core/json_input.h"
#include "react/sample_clock.h"
#include "react/step_maths.h"
#include "step_scenario.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace extreme_numbers_test {

namespace {

// 1e308 is still below the largest double, about 1.8e308, so it parses as a finite number, while
// nearly any multiplication takes it to infinity. The tests rely on the positions: step 0 of the
// group has the huge lengths and step 1 the negative ones.
constexpr const char* trackReactions = R"({
  "triggers": {"hit": {"src": "sensor.shake", "cooldown": 1e308, "release_time": 1e308, "at": 1e308}},
  "actions": {"hit": [[{"cmd": "move", "beats": 1e308, "time": 1e308, "bpm": 1e308, "dur": 1e308},
                       {"cmd": "wait", "beats": -5, "time": -5, "bpm": -5}]]}
})";

}  // namespace

TEST(ReactExtremeNumbers, HugeStoredValuesRoundTripUnchanged) {
  const std::optional<nlohmann::json> read = parseJsonInput(trackReactions);
  ASSERT_TRUE(read);
  const auto triggers = TlvTriggerDef::fromDictionary(&read->at("triggers"));
  const auto actions = decodeActionSequences(read->at("actions"));
  ASSERT_EQ(triggers.at("hit").cooldown, 1e308);
  ASSERT_EQ(actions.at("hit")[0][0].beats, 1e308);
  // Comparing the whole object shows that writing adds no key and drops none.
  EXPECT_EQ(TlvTriggerDef::toDictionary(triggers), read->at("triggers"));
  // Negative lengths are not written, as for any value at or below its default.
  nlohmann::json written = encodeActionSequences(actions);
  EXPECT_EQ(written["hit"][0][0], read->at("actions")["hit"][0][0]);
  EXPECT_EQ(written["hit"][0][1], (nlohmann::json{{"cmd", "wait"}}));
}

TEST(ReactExtremeNumbers, WholeCountsSaturate) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The ceiling is 2^62 and not the int64 maximum, so a saturated count plus any count below the
  // ceiling still fits into int64. Fractions are cut off, not rounded, and NaN counts as 0 like
  // the negative values.
  const std::pair<double, int64_t> cases[] = {
      {1e308, int64_t{1} << 62}, {inf, int64_t{1} << 62}, {-inf, 0}, {NAN, 0}, {-5, 0}, {2.9, 2}, {0x1p62, int64_t{1} << 62},
  };
  for (const auto& [value, whole] : cases) EXPECT_EQ(saturatingWhole(value), whole) << value;
  EXPECT_EQ(samplesOfMillis(1e308, 48000), int64_t{1} << 62);
  EXPECT_EQ(samplesOfSeconds(1e308, 48000), int64_t{1} << 62);
  EXPECT_EQ(samplesOfBeats(1e308, 120, 48000), int64_t{1} << 62);
  // At this tempo a beat is far shorter than one sample: 2 * 60 / 1e308 * 48000 is about 6e-302,
  // which is cut to 0.
  EXPECT_EQ(samplesOfBeats(2, 1e308, 48000), 0);
  EXPECT_EQ(samplesOfBeats(2, -5, 48000), 0);
  EXPECT_EQ(wholeMillis(1e308), int64_t{1} << 62);
  EXPECT_EQ(wholeMillis(-5), 0);
  // Casting a double beyond the float range is undefined, so the value stops at the largest float
  // and keeps its sign.
  EXPECT_EQ(narrowedFloat(1e308), std::numeric_limits<float>::max());
  EXPECT_EQ(narrowedFloat(-1e308), -std::numeric_limits<float>::max());
  EXPECT_EQ(narrowedFloat(0.5), 0.5f);
  EXPECT_EQ(beatIndexOf(int64_t{1} << 62, 1e308, 48000), int64_t{1} << 62);
  // At 120 bpm a beat lasts 24000 samples, and 96000 / 24000 gives 4. A tempo of 0 has no beat
  // length, and the answer is then beat 0.
  EXPECT_EQ(beatIndexOf(96000, 120, 48000), 4);
  EXPECT_EQ(beatIndexOf(96000, 0, 48000), 0);
}

TEST(ReactExtremeNumbers, StepMathsOfHugeAndNegativeLengthsStayDefined) {
  const std::optional<nlohmann::json> read = parseJsonInput(trackReactions);
  ASSERT_TRUE(read);
  const ActionSequence seq = decodeActionSequences(read->at("actions")).at("hit");
  EXPECT_EQ(groupLengthSamples(seq[0], 120, 48000), int64_t{1} << 62);
  // A group of the negative step alone has length 0, never a negative length, even at a huge tempo
  // and sample rate.
  EXPECT_EQ(groupLengthSamples({seq[0][1]}, 120, 48000), 0);
  EXPECT_EQ(groupLengthSamples({seq[0][1]}, 1e308, 1e308), 0);
  // Beats are kept as a double and not as a whole count, so this sum may become infinite. The
  // duration text has to cope with that.
  EXPECT_TRUE(std::isinf(sequenceBeats(seq, 1e308)));
  EXPECT_FALSE(actionDurationText(seq, 120).isEmpty());
  EXPECT_FALSE(actionDurationText(seq, 1e308).isEmpty());
  PatternParams params;
  // Infinity does not get into the parameter: radius reads 1 afterwards.
  setPatternParamValue(params, "radius", std::numeric_limits<float>::infinity());
  EXPECT_EQ(params.radius, 1);
}

TEST(ReactExtremeNumbers, StepsOfHugeAndNegativeLengthsRunDefined) {
  reacttest::StepScenario s;
  const LogCapture log;
  // One value goes into the lengths, the tempo, the fades and the amount alike, so the extremes
  // also meet each other inside a single step.
  const auto extreme = [](const char* cmd, double value) {
    ActionStep step = reacttest::step(cmd, value, value);
    step.bpm = value;
    step.dur = value;
    step.fade = value;
    step.fadeIn = step.fadeOut = value;
    step.amount = value;
    step.paramTo = "radius";
    step.jitter = 0.5f;
    return step;
  };
  for (double value : {1e308, -1e308, -5.0}) {
    SCOPED_TRACE(value);
    std::vector<ActionStep> group;
    for (const char* cmd : {"move", "gain", "spread", "param", "start", "mute", "solo", "speed", "wait"})
      group.push_back(extreme(cmd, value));
    for (const char* mode : {"abs", "rel"}) {
      for (ActionStep& step : group) step.mode = mode;
      // The name is the same in each round, so a start also meets what the previous round left
      // behind. Two groups let a sequence of length 0 pass from one to the next.
      s.start("o", {group, group}, 0);
      for (int i = 0; i < 40; ++i) {
        const StepGroupResult r = s.tick("o");
        // Only NaN is ruled out here. A gain or spread that the tick does not set counts as 0.
        for (float v : {r.pos.x, r.pos.y, r.pos.z, r.gain.value_or(0), r.spread.value_or(0)}) ASSERT_FALSE(std::isnan(v));
      }
    }
    // The release gets the extreme value as well, and the three ticks after it run the sequence on
    // from there.
    releaseRunningSequence("o", "glide", reacttest::StepScenario::sampleAt(s.now()), value);
    for (int i = 0; i < 3; ++i) s.tick("o");
  }
  // A huge group never ends within the run; a negative one is a group of length 0.
  EXPECT_TRUE(log.contains("▶️ start o (dur 0ms)"));
  // 4611686018427387904 is 2^62, the ceiling of the whole counts.
  EXPECT_TRUE(log.contains("▶️ start o (dur 4611686018427387904ms)"));
}

}  // namespace extreme_numbers_test
