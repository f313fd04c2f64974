// The render probe against a scripted target: the ladder, each rule at its
// boundary and in its order, the early ends, the flags and the mute put back
// on every path; and the verdict's examples.
#include "core/rig_state.h"
#include "core/settings_mirrors.h"
#include "mixer/render_hooks.h"
#include "support/log_capture.h"
#include "syscheck/check_result.h"
#include "syscheck/render_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace render_probe_test {

using nlohmann::json;

namespace {

// Handed to renderProbe and checked in FakeTarget::measure, so a probe that used its own measuring
// time would fail.
constexpr double kMeasure = 2.0;
constexpr int64_t kBlockFrames = 480;  // 10 ms: 200 blocks expected in 2 s

// A measurement that passes every rule at `n` voices.
TALVENProbeMeasure passing(int64_t n) {
  // 1.0 ms of a 10 ms block is a load of 0.1, and all 200 expected blocks arrive. The fields not
  // set here keep their defaults, so a test changes just what its rule looks at.
  TALVENProbeMeasure m;
  m.voicesMixed = n;
  m.blocks = 200;
  m.meanBlockMs = 1.0;
  return m;
}

// Stands in for the mixer: it plays nothing and only writes down the calls, in order, while the
// script decides what each measurement returns. The step being measured is known from the number
// of objects defined last.
class FakeTarget final : public ProbeTarget {
 public:
  bool starts = true;
  // Blocks seen during the warm-up; with 0 the probe must give up as callback_dead.
  int64_t warmBlocks = 12;
  std::function<TALVENProbeMeasure(int64_t n)> script = passing;
  int64_t mixes = 0;

  std::vector<std::string> calls;
  std::vector<double> waits;
  std::vector<TALVENProbeObject> lastObjects;
  std::shared_ptr<TALVENProbeTone> tone;
  // Joined over all define calls, so one flag left on at any step makes it false for good.
  bool flagsClearedWhileRunning = true;

  bool start() override {
    calls.push_back("start");
    // Mutes and keeps the earlier state in one exchange. When the start is refused the target
    // unmutes itself, because the probe does not call finish after a failed start.
    muteWas_ = outputMuted.exchange(true);
    if (!starts) outputMuted = muteWas_;
    return starts;
  }
  void warmUp() override { calls.push_back("warmUp"); }
  int channelCount() override { return 16; }
  int64_t blocksSeen() override { return warmBlocks; }
  void define(const std::vector<TALVENProbeObject>& objects, std::shared_ptr<TALVENProbeTone> t) override {
    calls.push_back("define " + std::to_string(objects.size()));
    lastObjects = objects;
    tone = std::move(t);
    // Looks while the probe is running. ProbeFlags has two of the three flags on beforehand, so
    // this holds only if the probe turned them off.
    flagsClearedWhileRunning = flagsClearedWhileRunning && !channelFXOn && !liveLUFSOn && !binauralOn;
  }
  void play() override { calls.push_back("play"); }
  void dump(const std::string& label) override { calls.push_back("dump " + label); }
  // Records the time and returns at once, which is what keeps a whole ladder fast in these tests.
  void wait(double seconds) override { waits.push_back(seconds); }
  TALVENProbeMeasure measure(double seconds) override {
    EXPECT_EQ(seconds, kMeasure);
    const int64_t n = int64_t(lastObjects.size());
    calls.push_back("measure");
    return script(n);
  }
  // The same figure on each call, so a test can work out the mixes per voice from it by hand.
  int64_t mixCount() override { return mixes; }
  int64_t lastBlockFrames() override { return kBlockFrames; }
  // Leaves outputMuted alone. Putting the mute back is left to the probe, with the state from
  // muteBefore, and ProbeFlags checks that it happens.
  void finish() override { calls.push_back("finish"); }
  bool muteBefore() override { return muteWas_; }

 private:
  bool muteWas_ = false;
};

struct ProbeRun {
  TALVENProbeResult result;
  std::vector<int64_t> steps;
  std::vector<double> fractions;
};

// Runs the probe with the test's measuring time and keeps each progress call: the step's count and
// the fraction told with it.
ProbeRun probe(FakeTarget& target, int64_t cap) {
  ProbeRun run;
  run.result = renderProbe(target, cap,
                           [&](int64_t n, double f) {
                             run.steps.push_back(n);
                             run.fractions.push_back(f);
                           },
                           kMeasure);
  return run;
}

// Sets the render flags and the mute to a mixed state and checks that the
// probe leaves them so, whichever way it ends.
class ProbeFlags : public ::testing::Test {
 protected:
  // Two flags on and one off: a probe that set them all to one fixed value at its end, instead of
  // restoring them, would be caught.
  void SetUp() override {
    channelFXOn = true;
    liveLUFSOn = false;
    binauralOn = true;
    outputMuted = false;
  }
  // Looks once, after the whole test body, so a test with several probes checks the state the last
  // one left.
  void TearDown() override {
    EXPECT_TRUE(channelFXOn);
    EXPECT_FALSE(liveLUFSOn);
    EXPECT_TRUE(binauralOn);
    EXPECT_FALSE(outputMuted);
    // The flags are globals shared by all tests in the process, so values for the tests that
    // follow are set even when a check above has failed.
    liveLUFSOn = true;
    channelFXOn = false;
    binauralOn = false;
  }
};

std::vector<int64_t> curveVoices(const json& curve) {
  std::vector<int64_t> voices;
  for (const auto& point : curve) voices.push_back(point["voices"].get<int64_t>());
  return voices;
}

}  // namespace

TEST(RenderProbe, TheLadderKeepsTheCountsUpToTheCap) {
  EXPECT_EQ(probeLadder(2048), (std::vector<int64_t>{64, 128, 256, 512, 1024, 2048}));
  // The next count after 2,048 is past 3,000, and the cap itself is not added as a step.
  EXPECT_EQ(probeLadder(3000), (std::vector<int64_t>{64, 128, 256, 512, 1024, 2048}));
  EXPECT_EQ(probeLadder(100), (std::vector<int64_t>{64}));
  // Below the first count there is no step at all; the probe reports this as ladder_empty.
  EXPECT_TRUE(probeLadder(63).empty());
  const auto all = probeLadder(1'000'000);
  // 64, 128, 256 and 512, then 64 more from 1,024 up to 65,536, where the ladder stops whatever
  // the cap.
  EXPECT_EQ(all.size(), 4u + 64u);
  EXPECT_EQ(all.back(), 65'536);
}

TEST(RenderProbe, ObjectsStandOnAGoldenAngleCircleAndTheToneLoopsWithoutASeam) {
  const TALVENProbeObject first = probeObject(0);
  const TALVENProbeObject third = probeObject(2);
  EXPECT_EQ(first.key, "chk/0");
  EXPECT_EQ(third.key, "chk/2");
  EXPECT_FLOAT_EQ(first.x, 2.0f);
  EXPECT_FLOAT_EQ(first.z, 0.0f);
  // Object n stands at n × 2.399963 rad on a circle of radius 2. For n = 2 that is 4.799926 rad,
  // so x is about 0.175 and z about −1.992.
  EXPECT_FLOAT_EQ(third.x, float(2 * std::cos(2 * 2.399963)));
  EXPECT_FLOAT_EQ(third.y, 0.5f);
  EXPECT_FLOAT_EQ(third.z, float(2 * std::sin(2 * 2.399963)));

  const TALVENProbeTone tone;
  ASSERT_EQ(tone.samples.size(), 48'000u);
  float peak = 0;
  for (float s : tone.samples) peak = std::max(peak, std::abs(s));
  EXPECT_NEAR(peak, 0.05f, 1e-4f);
  // The sample after the last is the first again: 220 whole periods.
  EXPECT_NEAR(0.05 * std::sin(2 * std::numbers::pi * 220 * 48'000 / 48'000.0), tone.samples[0], 1e-6);
  // One sample before the wave comes back to zero, so it mirrors the second sample with the sign
  // turned.
  EXPECT_NEAR(tone.samples[47'999], -0.05 * std::sin(2 * std::numbers::pi * 220 / 48'000.0), 1e-6);
  EXPECT_EQ(tone.validFrom.load(), 0);
  // 3,600 times the 48,000 samples: the looped tone counts as present for an hour at 48 kHz, far
  // longer than the buffer itself.
  EXPECT_EQ(tone.validTo.load(), 172'800'000);
}

TEST_F(ProbeFlags, EveryStepPassingMaxesTheLadder) {
  LogCapture log;
  FakeTarget target;
  // Over 64 voices and 200 blocks this makes 6,400 / (64 × 200) = 0.5 mixes per voice, the figure
  // in the first point and in the log line.
  target.mixes = 6400;
  const ProbeRun run = probe(target, 2048);
  EXPECT_EQ(run.steps, (std::vector<int64_t>{64, 128, 256, 512, 1024, 2048}));
  // The fraction is told before the step runs, as its index over the six steps, so 1.0 does not
  // appear.
  EXPECT_EQ(run.fractions, (std::vector<double>{0, 1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0}));
  EXPECT_EQ(run.result.voices, 2048);
  EXPECT_TRUE(run.result.maxed);
  EXPECT_EQ(run.result.reason, "ladder_maxed");
  EXPECT_EQ(curveVoices(run.result.curve), run.steps);
  // The load is the mean over the block's period: 1.0 ms of 10 ms. The expected blocks are the
  // measuring time over that period: 2 s / 10 ms = 200.
  EXPECT_EQ(run.result.curve[0], json::parse(R"({"voices":64,"seen":64,"mean_ms":1.0,"max_ms":0,"blocks":200,
      "blocks_expected":200,"load":0.1,"mix_per_voice":0.5})"));
  EXPECT_TRUE(target.flagsClearedWhileRunning);
  EXPECT_EQ(target.lastObjects.size(), 2048u);
  EXPECT_EQ(target.lastObjects[5].key, "chk/5");
  // One step: define, dump, play, settle, dump, measure, dump.
  const std::vector<std::string> firstCalls(target.calls.begin(), target.calls.begin() + 9);
  EXPECT_EQ(firstCalls, (std::vector<std::string>{"start", "warmUp", "define 64", "dump nach define 64", "play",
                                                  "dump vor messen 64", "measure", "dump nach messen 64",
                                                  "define 128"}));
  EXPECT_EQ(target.calls.back(), "finish");
  // The wait grows with the step: one second per 8,000 voices plus 0.6 s. That is 0.608 s for 64
  // voices and 0.856 s for 2,048.
  EXPECT_DOUBLE_EQ(target.waits.front(), 64 / 8000.0 + 0.6);
  EXPECT_DOUBLE_EQ(target.waits.back(), 2048 / 8000.0 + 0.6);
  // The colon right after PROBE keeps the lines of the single steps, such as PROBE 64, out of this
  // list.
  EXPECT_EQ(log.startingWith("PROBE: "),
            (std::vector<std::string>{"PROBE: cap 2048 (maxVoices 65536, maxObjects 65536) -> 6 Stufen",
                                      "PROBE: Engine laeuft, 16 Kanaele, Anlauf 12 Bloecke"}));
  EXPECT_EQ(log.startingWith("PROBE 64: "),
            std::vector<std::string>{"PROBE 64: 64 Voices, 200/200 Bloecke, SLOW 0 (10%, max 0ms), OVER 0, Mixe/Voice 0.50"});
  EXPECT_EQ(log.startingWith("PROBE Ergebnis"), std::vector<std::string>{"PROBE Ergebnis: 2048 Voices · ladder_maxed"});
}

TEST_F(ProbeFlags, EachRuleEndsTheLadderAtItsBoundaryAndInItsOrder) {
  struct Case {
    const char* name;
    std::function<void(TALVENProbeMeasure&)> change;
    std::string reason;  // empty: the step passes
    // Whether the line about too few blocks appears. It depends on the blocks alone, not on the
    // reason: the overrun case with 100 blocks has it too.
    bool warned = false;
  };
  // The count of voices may be 2 short or 1 over at 64, so the margin is not the same on both
  // sides. Of 200 blocks, 190 still pass, and below 180 the warning comes as well. Cases that
  // break two rules fix the order: mismatch, overrun, dropped blocks, load. Moving a rule changes
  // the reason these cases expect.
  const Case cases[] = {
      {"62 of 64 voices", [](auto& m) { m.voicesMixed = 62; }, ""},
      {"61 of 64 voices", [](auto& m) { m.voicesMixed = 61; }, "mismatch_64_got_61"},
      {"65 of 64 voices", [](auto& m) { m.voicesMixed = 65; }, ""},
      {"66 of 64 voices", [](auto& m) { m.voicesMixed = 66; }, "mismatch_64_got_66"},
      {"no block", [](auto& m) { m.blocks = 0; }, "no_blocks", true},
      {"one overrun", [](auto& m) { m.overBlocks = 1; }, "overrun_at_64"},
      {"95 % of the blocks", [](auto& m) { m.blocks = 190; }, ""},
      {"just under 95 %", [](auto& m) { m.blocks = 189; }, "dropped_blocks_at_64"},
      {"just under 90 %", [](auto& m) { m.blocks = 179; }, "dropped_blocks_at_64", true},
      {"load 0.6", [](auto& m) { m.meanBlockMs = 6.0; }, ""},
      {"load above 0.6", [](auto& m) { m.meanBlockMs = 6.01; }, "load_at_64"},
      {"mismatch before no overrun",
       [](auto& m) {
         m.voicesMixed = 10;
         m.overBlocks = 3;
       },
       "mismatch_64_got_10"},
      {"overrun before dropped blocks",
       [](auto& m) {
         m.overBlocks = 1;
         m.blocks = 100;
       },
       "overrun_at_64", true},
      {"dropped blocks before load",
       [](auto& m) {
         m.blocks = 185;
         m.meanBlockMs = 9.0;
       },
       "dropped_blocks_at_64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    FakeTarget target;
    // Changes each measurement in the same way, so the second try of a failing step fails too and
    // the reason stands.
    target.script = [&](int64_t n) {
      TALVENProbeMeasure m = passing(n);
      c.change(m);
      return m;
    };
    // A cap of 64 gives a ladder of one step, so the result comes from the changed measurement
    // alone.
    const ProbeRun run = probe(target, 64);
    EXPECT_EQ(run.result.reason, c.reason.empty() ? "ladder_maxed" : c.reason);
    EXPECT_EQ(run.result.voices, c.reason.empty() ? 64 : 0);
    EXPECT_EQ(run.result.maxed, c.reason.empty());
    // A failing step is measured twice, each time with its lines.
    EXPECT_EQ(log.startingWith("⚠️ Stufe 64: nur ").size(), c.warned ? 2u : 0u);
    EXPECT_EQ(log.startingWith("PROBE 64: ").size(), c.reason.empty() ? 1u : 2u);
    // The second measurement of a failing step does not add a second point.
    EXPECT_EQ(run.result.curve.size(), 1u);
    EXPECT_EQ(target.calls.back(), "finish");
  }
}

// Nine tenths of the last step's mean as measured, not as rounded for the
// curve, less half a millisecond of a busy machine's scatter.
TEST_F(ProbeFlags, AStepFasterThanNineTenthsOfTheLastLessHalfAMillisecondIsImplausible) {
  // The step before has a mean of 1.0 ms, so the bound is 0.9 × 1.0 − 0.5 = 0.4 ms; the two means
  // lie just on either side of it.
  for (const auto& [mean, reason] : std::map<double, std::string>{{0.41, "ladder_maxed"}, {0.39, "implausible_at_128"}}) {
    SCOPED_TRACE(reason);
    FakeTarget target;
    target.script = [mean = mean](int64_t n) {
      TALVENProbeMeasure m = passing(n);
      // Only the second step is changed. The 64 voices give 1.0 ms each time they are measured, so
      // measuring again does not move the bound.
      if (n == 128) m.meanBlockMs = mean;
      return m;
    };
    const ProbeRun run = probe(target, 128);
    EXPECT_EQ(run.result.reason, reason);
    // The implausible step does not count, but the one before it stays the result.
    EXPECT_EQ(run.result.voices, reason == "ladder_maxed" ? 128 : 64);
  }
}

// Means of 0.30 and 0.26 ms: the curve rounds them to 0.3 both, and 0.26 is
// above 0.9 × 0.30 − 0.5.
TEST_F(ProbeFlags, SmallMeansALittleApartPass) {
  FakeTarget target;
  target.script = [](int64_t n) {
    TALVENProbeMeasure m = passing(n);
    // The bound is 0.27 − 0.5, below zero, so no mean can be implausible here. The same goes for
    // any earlier step with a mean under about 0.56 ms.
    m.meanBlockMs = n == 64 ? 0.30 : 0.26;
    return m;
  };
  const ProbeRun run = probe(target, 128);
  EXPECT_EQ(run.result.reason, "ladder_maxed");
  EXPECT_EQ(run.result.voices, 128);
}

// A step that fails once is measured again; the ladder goes on when the
// second measurement passes and ends when it fails too.
TEST_F(ProbeFlags, AStepThatFailsOnceIsMeasuredAgain) {
  for (const int failures : {1, 2}) {
    SCOPED_TRACE(failures);
    FakeTarget target;
    int measured128 = 0;
    target.script = [&](int64_t n) {
      TALVENProbeMeasure m = passing(n);
      // The counter moves only for 128 voices, as && skips it for the others. With failures = 1
      // the first measurement fails and the second passes; with 2 both fail.
      if (n == 128 && measured128++ < failures) {
        m.overBlocks = 1;
        m.slowBlockMaxMs = 12;
      }
      return m;
    };
    const ProbeRun run = probe(target, 256);
    // Two in both runs: a step gets one more try, not as many as it takes.
    EXPECT_EQ(measured128, 2);
    EXPECT_EQ(run.result.reason, failures == 1 ? "ladder_maxed" : "overrun_at_128");
    EXPECT_EQ(run.result.voices, failures == 1 ? 256 : 64);
    EXPECT_EQ(curveVoices(run.result.curve), failures == 1 ? (std::vector<int64_t>{64, 128, 256})
                                                           : (std::vector<int64_t>{64, 128}));
    // The point carries the second measurement: after a pass the 12 ms of the failed try is gone,
    // after a second failure it is there.
    EXPECT_EQ(run.result.curve[1]["max_ms"], failures == 1 ? 0 : 12);
    const auto step = std::find(target.calls.begin(), target.calls.end(), "dump vor messen 128");
    ASSERT_NE(step, target.calls.end());
    // No define or play between the two measurements: the objects keep playing. The implausible
    // step in the next test is handled differently.
    EXPECT_EQ(std::vector<std::string>(step + 1, step + 5),
              (std::vector<std::string>{"measure", "dump nach messen 128", "measure", "dump nach messen 128"}));
    // The second measurement comes after the step has settled once more.
    EXPECT_EQ(std::count(target.waits.begin(), target.waits.end(), 128 / 8000.0 + 0.6), 2);
  }
}

// A step faster than the one before is measured again after that one is, and
// compared with the lower of that one's two means: a busy moment in the step
// before does not end the ladder; a step still too fast does.
TEST_F(ProbeFlags, AnImplausibleStepIsMeasuredAgainAfterTheStepBefore) {
  // The bound is first 0.9 × 2.0 − 0.5 = 1.3 ms, above the 1.2 ms of 128 voices. If 64 voices then
  // take 0.7 ms, it falls to 0.13 ms and the step passes; if they take 2.0 ms again, it stays at
  // 1.3 ms and the step fails.
  for (const auto& [again64, reason] : std::map<double, std::string>{{0.7, "ladder_maxed"}, {2.0, "implausible_at_128"}}) {
    SCOPED_TRACE(reason);
    FakeTarget target;
    int measured64 = 0;
    target.script = [&, again64 = again64](int64_t n) {
      TALVENProbeMeasure m = passing(n);
      // 128 voices give 1.2 ms at each measurement. The counter moves only for 64 voices: the
      // first time gives 2.0 ms, later times again64.
      m.meanBlockMs = n == 128 ? 1.2 : measured64++ == 0 ? 2.0 : again64;  // 1.2 < 0.9 × 2.0 − 0.5
      return m;
    };
    const ProbeRun run = probe(target, 128);
    EXPECT_EQ(measured64, 2);
    EXPECT_EQ(run.result.reason, reason);
    EXPECT_EQ(run.result.voices, reason == "ladder_maxed" ? 128 : 64);
    EXPECT_EQ(curveVoices(run.result.curve), (std::vector<int64_t>{64, 128}));
    // The repeat at 64 voices lowers the bound but does not rewrite the point already in the
    // curve.
    EXPECT_EQ(run.result.curve[0]["mean_ms"], 2.0);
    const auto step = std::find(target.calls.begin(), target.calls.end(), "dump nach messen 128");
    ASSERT_NE(step, target.calls.end());
    // Compared up to the last call. Going back to 64 voices means defining and playing them anew,
    // and the same again for 128, after which only finish may follow.
    EXPECT_EQ(std::vector<std::string>(step + 1, target.calls.end()),
              (std::vector<std::string>{"define 64", "dump nach define 64", "play", "dump vor messen 64", "measure",
                                        "dump nach messen 64", "define 128", "dump nach define 128", "play",
                                        "dump vor messen 128", "measure", "dump nach messen 128", "finish"}));
  }
}

TEST_F(ProbeFlags, AFailingFirstStepKeepsItsPointAndFigures) {
  FakeTarget target;
  target.script = [](int64_t n) {
    TALVENProbeMeasure m = passing(n);
    m.meanBlockMs = 12.25;  // above the 10 ms period
    m.overBlocks = 7;
    m.slowBlocks = 9;
    m.slowBlockMaxMs = 31;
    m.blocks = 150;
    return m;
  };
  const ProbeRun run = probe(target, 2048);
  // Progress is told once for the step, although the failing step is measured twice.
  EXPECT_EQ(run.steps, std::vector<int64_t>{64});
  EXPECT_EQ(run.result.voices, 0);
  EXPECT_FALSE(run.result.maxed);
  // The blocks break a rule too, 150 being under 190, but the overrun is looked at first.
  EXPECT_EQ(run.result.reason, "overrun_at_64");
  // The result keeps 12.25 / 10 unrounded; only the curve's load is rounded.
  EXPECT_DOUBLE_EQ(run.result.slowFrac, 1.225);
  EXPECT_EQ(run.result.maxBlockMS, 31.0);
  // The overruns of one measurement, not the 14 of both added up.
  EXPECT_EQ(run.result.overruns, 7);
  EXPECT_EQ(run.result.blocks, 150);
  ASSERT_EQ(run.result.curve.size(), 1u);
  EXPECT_EQ(run.result.curve[0]["mean_ms"], 12.3);  // 12.25 rounds away from zero
  EXPECT_EQ(run.result.curve[0]["load"], 1.23);     // 1.225 likewise
  EXPECT_EQ(run.result.curve[0]["max_ms"], 31);
}

TEST_F(ProbeFlags, EarlyEndsMeasureNothing) {
  {
    SCOPED_TRACE("ladder_empty: nothing touched");
    FakeTarget target;
    const ProbeRun run = probe(target, 63);
    EXPECT_EQ(run.result.reason, "ladder_empty");
    // Not even start is called, so the mute and the device are left alone.
    EXPECT_TRUE(target.calls.empty());
    EXPECT_TRUE(run.result.curve.empty());
  }
  {
    SCOPED_TRACE("no_output_device");
    FakeTarget target;
    target.starts = false;
    const ProbeRun run = probe(target, 2048);
    EXPECT_EQ(run.result.reason, "no_output_device");
    // No finish after a refused start: nothing was started that would have to be ended.
    EXPECT_EQ(target.calls, std::vector<std::string>{"start"});
  }
  {
    SCOPED_TRACE("callback_dead");
    LogCapture log;
    FakeTarget target;
    target.warmBlocks = 0;
    const ProbeRun run = probe(target, 2048);
    EXPECT_EQ(run.result.reason, "callback_dead");
    // Here the engine did start, so finish must follow although no object was defined.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"start", "warmUp", "finish"}));
    EXPECT_TRUE(log.startingWith("PROBE Ergebnis").empty());
  }
  // Goes through the three ends once more for the figures, which must all be zero however far the
  // probe came. A cap of 10 is below the first step and so gives the empty ladder.
  for (const auto& end : {"ladder_empty", "no_output_device", "callback_dead"}) {
    SCOPED_TRACE(end);
    FakeTarget target;
    target.starts = std::string(end) != "no_output_device";
    target.warmBlocks = std::string(end) == "callback_dead" ? 0 : 12;
    const TALVENProbeResult result = probe(target, std::string(end) == "ladder_empty" ? 10 : 2048).result;
    EXPECT_EQ(result.voices, 0);
    EXPECT_EQ(result.slowFrac, 0.0);
    EXPECT_EQ(result.blocks, 0);
    EXPECT_FALSE(result.maxed);
  }
}

TEST(CheckVerdict, TheLimitIsTheSmallestBoundWithTiesToMemoryThenFeed) {
  struct Case {
    int64_t byRAM, byFeed, voices;
    int64_t objects;
    std::string limitedBy, verdict;
  };
  // The second case has all three bounds above 8,192, so that fixed ceiling decides and is named
  // proven. Three equal bounds name memory, and feed goes before render. 1,024 objects are enough
  // for a pass, and a feed bound of 0 gives 0 objects.
  const Case cases[] = {
      {2176, 2944, 3072, 2176, "ram", "PASS_1024"},     {20000, 9000, 12288, 8192, "proven", "PASS_1024"},
      {512, 1024, 2048, 512, "ram", "BELOW_1024"},      {4000, 0, 2048, 0, "feed", "BELOW_1024"},
      {4000, 3000, 1024, 1024, "render", "PASS_1024"},  {3000, 3000, 3000, 3000, "ram", "PASS_1024"},
      {4000, 2048, 2048, 2048, "feed", "PASS_1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.byRAM) + "/" + std::to_string(c.byFeed) + "/" + std::to_string(c.voices));
    TALVENCheckResult result;
    applyCheckVerdict(result, c.byRAM, c.byFeed, c.voices);
    EXPECT_EQ(result.maxObjectsReal, c.objects);
    EXPECT_EQ(result.maxObjects, c.objects);
    EXPECT_EQ(result.limitedBy, c.limitedBy);
    EXPECT_EQ(result.verdict, c.verdict);
    // Both fields keep the probe's own count even when another bound decides: 12,288 in the second
    // case, while the limit is 8,192.
    EXPECT_EQ(result.byRender, c.voices);
    EXPECT_EQ(result.probeVoices, c.voices);
  }
}

}  // namespace render_probe_test
