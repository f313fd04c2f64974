// Running step sequences on a stepped 30 Hz clock: groups, loops, the
// commands, claims, the three releases, remote overrides and the step
// notifications.
#include "react/action_runtime.h"

#include "react/step_maths.h"
#include "step_scenario.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace action_runtime_test {

using namespace reacttest;

namespace {

// The target goes in as given; the default mode "abs" takes it as the end point, while "rel"
// counts it from where the object stands, so a "rel" move to {0, 0, 0} stays on the spot.
ActionStep move(TALVENPosition to, double beats, const char* mode = "abs") {
  ActionStep s = step("move", beats);
  s.to = to;
  s.mode = mode;
  return s;
}

ActionStep withObj(ActionStep s, std::string obj) {
  s.obj = std::move(obj);
  return s;
}

// Compares axis by axis, so a failure names the axis. A tolerance of 0 demands the same value
// exactly, which the repeated jitter run relies on.
void expectNear(TALVENPosition a, TALVENPosition b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// One row of the table in ThePartsCases. The sequence is already started under the id "o" when
// play is called, so a play that wants another start position has to change the running entry
// itself. A loops value of 0 repeats without end.
struct Case {
  const char* name;
  ActionSequence seq;
  int64_t loops;
  std::function<void(StepScenario&, const LogCapture&)> play;  // drives and checks
};

}  // namespace

// The expected numbers rest on the scenario's clock: a tick is 1600 samples and a beat 24,000, so
// a beat takes 15 ticks and 100 ms take 3. Tick 0 evaluates progress 0, which is why a group of n
// ticks yields n + 1 results.
TEST(ActionRuntime, ThePartsCases) {
  ActionStep pattern = step("pattern");
  pattern.patternTo = "rose3";
  ActionStep toggle = step("toggle");
  toggle.state = "maybe";
  ActionStep mute = withObj(step("mute"), "m");
  ActionStep solo = withObj(step("solo"), "s");
  solo.amount = 0.2;
  ActionStep gainA = step("gain", 1), gainB = step("gain", 1);
  gainA.amount = 0.1;
  gainB.amount = 2;
  ActionStep jittered = move({0, 0, 0}, 0, "rel");
  jittered.jitter = 0.5f;
  ActionStep remoteGain = withObj(step("gain"), "r");
  remoteGain.amount = 0.5;

  const Case cases[] = {
      {"a lone pattern group posts once and is done at once", {{pattern}}, 1,
       [](StepScenario& s, const LogCapture&) {
         s.tick("o");
         EXPECT_TRUE(runningSequences().at("o").done);
         EXPECT_EQ(s.posted, (std::vector<Posted>{{0, tlvPatternChange, {{"id", "o"}, {"to", "rose3"}}}}));
       }},
      {"loops 0 starts over and fires its one-shots on every pass", {{pattern}, {step("wait", 0, 100)}}, 0,
       [](StepScenario& s, const LogCapture&) {
         // Thirty ticks are 0 to 29. The waits end at ticks 3, 7 and so on up to 27, which makes
         // seven finished passes; the eighth begins at tick 28 and is still under way.
         for (int i = 0; i < 30; ++i) s.tick("o");
         EXPECT_FALSE(runningSequences().at("o").done);
         // Each pass: the pattern tick, then the wait's 100 ms over four ticks.
         std::vector<int> ticks;
         for (const Posted& p : s.posted) ticks.push_back(p.tick);
         EXPECT_EQ(ticks, (std::vector<int>{0, 4, 8, 12, 16, 20, 24, 28}));
         EXPECT_EQ(runningSequences().at("o").loopsDone, 7);
       }},
      {"a move of 1 beat beside a wait of 4 spreads over 4 beats", {{move({1, 0, 0}, 1), step("wait", 4)}}, 1,
       [](StepScenario& s, const LogCapture&) {
         s.pos = {0, 0, 0};
         // The sequence was started before the object was put at the origin, so both stored start
         // positions are moved along. Without this the move would set out from the old place and
         // the midpoint would not be 0.5.
         runningSequences().at("o").startPos = runningSequences().at("o").seqStartPos = s.pos;
         const int ticks = s.runToEnd("o");
         EXPECT_EQ(ticks, 61);  // 96,000 samples: the group ends at tick 60
         // The move follows the group's 60 ticks and not its own 15: 30 / 60 gives 0.5 here, where
         // a move timed by its own beat would have arrived long before.
         EXPECT_NEAR(s.results[30].pos.x, 0.5f, 1e-6);
         EXPECT_NEAR(s.results[60].pos.x, 1.0f, 1e-6);
       }},
      {"a jittered move lands on one fixed offset", {{jittered, jittered}}, 1,
       [jittered](StepScenario& s, const LogCapture&) {
         const StepGroupResult r = s.tick("o");
         // The offset depends on its seed text alone. Both steps sit in group 0 and differ in the
         // last number, so the second step has an offset of its own, and that one shows because it
         // writes the position last.
         const TALVENPosition offset = stepJitter("o|hit|0|1", 0.5f);  // the later step wins
         expectNear(r.pos, {s.pos.x + offset.x, s.pos.y + offset.y, s.pos.z + offset.z});
         EXPECT_NE(offset, stepJitter("o|hit|0|0", 0.5f));
         for (float v : {offset.x, offset.y, offset.z}) EXPECT_LE(std::abs(v), 0.5f);
         // Run again: the same point.
         s.start("o", {{jittered, jittered}});
         expectNear(s.tick("o").pos, r.pos, 0);
       }},
      {"of two gain steps the later decides", {{gainA, gainB}}, 1,
       [](StepScenario& s, const LogCapture&) {
         s.runToEnd("o");
         EXPECT_NEAR(*s.results.back().gain, 2.0f, 1e-5);
         // One beat is 15 ticks, so ticks 0 to 15 give 16 results, and result 5 stands at 5 / 15,
         // a third of the way from the own gain 0.8 to 2.
         EXPECT_EQ(s.results.size(), 16u);
         EXPECT_NEAR(*s.results[5].gain, gainInterpDB("lin", 1.0f / 3, 0.8f, 2.0f), 1e-6);
       }},
      {"a reset gives back earlier claims in its first tick and eases back",
       {{mute, solo, remoteGain, move({1, 1, 1}, 0)}, {step("reset", 0, 100)}}, 1,
       [](StepScenario& s, const LogCapture&) {
         s.tick("o");
         EXPECT_TRUE(TALVENSceneState::shared().mute.contains("m"));
         EXPECT_TRUE(TALVENSceneState::shared().solo.contains("s"));
         EXPECT_TRUE(TALVENActionRemote::shared().gains.contains("r"));
         expectNear(s.results[0].pos, {1, 1, 1});
         s.tick("o");  // the reset's first tick
         EXPECT_TRUE(TALVENSceneState::shared().solo.empty());
         // A released solo is gone at once, but a released mute keeps its entry with target 1
         // while it fades back, so the test looks at the target and not for a missing entry.
         EXPECT_EQ(TALVENSceneState::shared().mute.at("m").target, 1.0f);
         EXPECT_EQ(TALVENSceneState::shared().mute.at("m").remainMS, 120);
         EXPECT_TRUE(TALVENActionRemote::shared().gains.empty());
         s.runToEnd("o");
         // Back at the place and gain from before the sequence: the reset undoes the move to {1,
         // 1, 1} of the group before it.
         expectNear(s.results.back().pos, {0.5f, 0, -0.5f});
         EXPECT_NEAR(*s.results.back().gain, 0.8f, 1e-6);
         // The reset group began at tick 0, where the first ended: its 100 ms end at tick 3.
         EXPECT_EQ(s.results.size(), 4u);
       }},
      {"a group of length 0 ends in its tick and the next starts on the next",
       {{pattern}, {move({0, 1, 0}, 0)}, {toggle}}, 1,
       [](StepScenario& s, const LogCapture&) {
         // Three groups of length 0 take ticks 0, 1 and 2. The move in the middle posts nothing,
         // hence the gap between the two posted ticks.
         s.runToEnd("o");
         EXPECT_EQ(s.results.size(), 3u);
         ASSERT_EQ(s.posted.size(), 2u);
         EXPECT_EQ(s.posted[0].tick, 0);
         EXPECT_EQ(s.posted[1].tick, 2);
         expectNear(s.results[1].pos, {0, 1, 0});
       }},
      {"toggle with state maybe still posts", {{toggle}}, 1,
       [](StepScenario& s, const LogCapture&) {
         s.tick("o");
         // The state travels as written; it is not checked against on and off before it is posted.
         EXPECT_EQ(s.posted, (std::vector<Posted>{{0, tlvToggle, {{"id", "o"}, {"state", "maybe"}}}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepScenario s;
    const LogCapture log;
    // Starting comes before play, so each row begins with its sequence in place and no tick run
    // yet.
    s.start("o", c.seq, c.loops);
    c.play(s, log);
  }
}

// All three releases act on the same sequence of one group, 2 beats or 30 ticks long. Ten ticks
// leave it at 9 / 30, so the release meets unfinished ramps as well as held claims.
TEST(ActionRuntime, ReleasesSnapGlideAndHold) {
  ActionStep mute = withObj(step("mute"), "m");
  ActionStep solo = withObj(step("solo"), "s");
  solo.amount = 0.3;
  ActionStep param = step("param", 2);
  param.paramTo = "radius";
  param.amount = 0.2;
  ActionStep gain = step("gain", 2);
  gain.amount = 0.1;
  const ActionSequence seq{{mute, solo, move({1, 1, 1}, 2), param, gain}};

  {
    SCOPED_TRACE("glide with release time 0 takes 1 ms and restores on the next tick");
    StepScenario s;
    s.start("o", seq);
    for (int i = 0; i < 10; ++i) s.tick("o");
    // Released inside the last tick, as the evaluation does; the glide ends in the next.
    releaseRunningSequence("o", "glide", StepScenario::sampleAt(s.now() - 1), 0);
    // The release time is raised from 0 to 1 ms, so the glide still has a length. That is 48
    // samples, far less than the 1600 of a tick. Released at now() instead, the next tick would
    // fall on the glide's own start and could not finish it.
    EXPECT_EQ(runningSequences().at("o").releaseMS, 1);
    EXPECT_TRUE(TALVENSceneState::shared().mute.contains("m"));  // claims stay while gliding
    const StepGroupResult r = s.tick("o");
    EXPECT_TRUE(runningSequences().at("o").done);
    // The finished glide gives back position, gain and parameters together, and only then are the
    // claims on other objects dropped.
    expectNear(r.pos, s.pos);
    EXPECT_NEAR(*r.gain, 0.8f, 1e-6);
    EXPECT_EQ(*r.params, s.params);
    EXPECT_TRUE(TALVENSceneState::shared().solo.empty());
  }
  {
    SCOPED_TRACE("hold frees the other objects while the own one keeps following");
    StepScenario s;
    s.start("o", seq);
    for (int i = 0; i < 10; ++i) s.tick("o");
    const float x = s.results.back().pos.x;
    releaseRunningSequence("o", "hold", StepScenario::sampleAt(s.now()), 300);
    EXPECT_TRUE(TALVENSceneState::shared().solo.empty());
    EXPECT_EQ(TALVENSceneState::shared().mute.at("m").target, 1.0f);
    // The claims went back inside the release call, before this tick. The sequence itself runs on,
    // so its move has to come further than x.
    const StepGroupResult r = s.tick("o");
    EXPECT_FALSE(runningSequences().at("o").done);
    EXPECT_GT(r.pos.x, x);
  }
  {
    SCOPED_TRACE("snap ends it at once");
    StepScenario s;
    s.start("o", seq);
    s.tick("o");
    releaseRunningSequence("o", "snap", StepScenario::sampleAt(s.now()), 300);
    // No tick lies between the release and this check: a snap finishes inside the call, where a
    // glide needs a later evaluation.
    EXPECT_TRUE(runningSequences().at("o").done);
    EXPECT_TRUE(TALVENSceneState::shared().solo.empty());
    // An id without a running sequence has to pass without effect, as callers may release
    // something that never started.
    releaseRunningSequence("nobody", "snap", 0, 0);  // nothing to release
  }
}

// Seeking may hand the glide a sample from before its own start. Its progress must then stay
// within 0 and 1, or the object would be thrown past the point where the glide began.
TEST(ActionRuntime, AGlideAfterASeekBackwardsStaysBetweenItsEnds) {
  StepScenario s;
  s.start("o", {{move({1, 0, 0}, 8)}});
  // Twenty ticks bring the 8 beat move to 19 / 120, so x has risen from 0.5 to about 0.58. The
  // glide then leads back down, which makes the object's own x the lower bound below and the last
  // x the upper one.
  for (int i = 0; i < 20; ++i) s.tick("o");
  const TALVENPosition last = s.results.back().pos;
  const int64_t glideStart = StepScenario::sampleAt(s.now());
  releaseRunningSequence("o", "glide", glideStart, 300);
  // 100 ms into the glide, then a seek back to 200 ms before it, then on.
  for (int64_t sample : {glideStart + 4800, glideStart - 9600, glideStart - 4800, glideStart + 9600}) {
    const TALVENPosition p = s.tickAt("o", sample).pos;
    SCOPED_TRACE(sample);
    EXPECT_GE(p.x, s.pos.x - 1e-6f);
    EXPECT_LE(p.x, last.x + 1e-6f);
    EXPECT_NEAR(p.y, 0, 1e-6);
    // Derives z from how far x has come, so the point must lie on the straight line between both
    // ends and not merely inside their box. The division needs x to have moved, which the ticks
    // above ensure.
    EXPECT_NEAR(p.z, last.z + (s.pos.z - last.z) * (p.x - last.x) / (s.pos.x - last.x), 1e-5);
  }
}

TEST(ActionRuntime, CommandsOnOtherObjectsAndTheirLogLines) {
  StepScenario s;
  const LogCapture log;
  ActionStep mute = withObj(step("mute"), "m");
  ActionStep unmute = withObj(step("mute"), "m2");
  unmute.state = "off";
  ActionStep solo = withObj(step("solo"), "o");  // names the own id: still another object
  solo.amount = 0.25;
  ActionStep start = step("start");
  // The fraction shows two ways out: the log line cuts it to 1500, while the notification keeps
  // 1500.7. The fade of 0 is sent as 10.0, the least that goes out.
  start.dur = 1500.7;
  start.fadeIn = 0;
  ActionStep retrigger = withObj(step("retrigger"), "b");
  retrigger.dur = 1500.7;
  retrigger.fadeIn = 0;
  ActionStep doppler = step("doppler");
  doppler.state = "on";
  doppler.amount = 0.8;
  ActionStep spread = withObj(step("spread", 1), "sp");
  spread.amount = 0.6;
  ActionStep speed = step("speed", 3);
  s.start("o", {{mute, unmute, solo, start, retrigger, doppler, spread, speed}});
  const StepGroupResult first = s.tick("o");
  EXPECT_EQ(first.speed, 3.0);
  // The spread step names another object, so its value goes to the remote and leaves the
  // sequence's own result without a spread.
  EXPECT_FALSE(first.gain || first.spread || first.params);
  EXPECT_EQ(runningSequences().at("o").soloClaimed, std::vector<std::string>{"o"});
  EXPECT_EQ(runningSequences().at("o").remoteClaimed, std::vector<std::string>{"sp"});
  EXPECT_EQ(TALVENActionRemote::shared().spreads.at("sp"), 0.2f);  // the own spread at progress 0
  EXPECT_EQ(TALVENSceneState::shared().soloAmount, 0.25f);
  // The lines follow the order of the steps. Unmuting m2 is logged even though nothing had muted
  // it; doppler, spread and speed write no line.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"🔇 mute an: m", "🔇 mute aus: m2",
                                                      "🎯 solo an: o, Rest auf 0.25", "▶️ start o (dur 1500ms)",
                                                      "▶️ retrigger b (dur 1500ms)"}));
  const TALVENNotificationInfo started{{"dur", "1500.7"}, {"fadeIn", "10.0"}, {"fadeOut", "10.0"}};
  ASSERT_EQ(s.posted.size(), 3u);
  TALVENNotificationInfo expected = started;
  expected["id"] = "o";
  EXPECT_EQ(s.posted[0], (Posted{0, tlvAudioStart, expected}));
  expected["id"] = "b";
  EXPECT_EQ(s.posted[1], (Posted{0, tlvAudioStart, expected}));  // retrigger: the keys of start
  EXPECT_EQ(s.posted[2], (Posted{0, tlvDoppler, {{"id", "o"}, {"state", "on"}, {"amount", "0.8"}}}));
  // Later ticks of the group do no one-shot work again; the spread goes on (the group lasts 3 beats).
  s.tick("o");
  EXPECT_EQ(s.posted.size(), 3u);
  // Three beats are 45 ticks, so the second tick adds 1 / 45 of the way from 0.2 to 0.6.
  EXPECT_NEAR(TALVENActionRemote::shared().spreads.at("sp"), 0.2f + 0.4f / 45, 1e-6);
  // Only m is claimed: unmuting m2 leaves nothing to give back at a release.
  EXPECT_EQ(runningSequences().at("o").muteClaimed, std::vector<std::string>{"m"});
}

// Overrides are kept by object and not by sequence. Two sequences on "x" therefore share one
// entry, and it does not remember who wrote it.
TEST(ActionRuntime, TheLaterWriterOfATickWinsAndTheFirstReleaseRemovesTheOverride) {
  StepScenario s;
  ActionStep low = withObj(step("gain", 2), "x"), high = withObj(step("gain", 2), "x");
  low.amount = 0.1;
  high.amount = 3;
  high.mode = "rel";
  s.start("a", {{low}});
  s.start("b", {{high}});
  s.tick("a");
  s.tick("b");
  // The clock moves on with each tick call, so b is evaluated at tick 1 of its 30. Its relative 3
  // multiplies the own gain of 0.8, which gives the end 2.4.
  EXPECT_NEAR(TALVENActionRemote::shared().gains.at("x"), gainInterpDB("lin", 1.0f / 30, 0.8f, 2.4f), 1e-6);
  releaseRunningSequence("a", "snap", 0, 0);
  // The entry goes although b wrote the value last and is still running.
  EXPECT_FALSE(TALVENActionRemote::shared().gains.contains("x"));
  releaseRunningSequence("b", "snap", 0, 0);  // harmless
}

TEST(ActionRuntime, ClearingEverythingGivesBackClaimsWithOneLineEach) {
  StepScenario s;
  {
    const LogCapture log;
    // A position alone is enough to make the clearing log a line, though the line counts only
    // gains and spreads and so reads 0 and 0.
    TALVENActionRemote::shared().positions["p"] = {1, 2, 3};
    TALVENActionRemote::shared().clearAll();
    EXPECT_EQ(log.messages(), std::vector<std::string>{"🎯 Fernzugriffe geraeumt (0 gain, 0 spread)"});
    TALVENActionRemote::shared().clearAll();
    // A clearing that finds nothing stays silent, so the count remains at the one line from
    // before.
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(TALVENActionRemote::shared().positions.empty());
  }
  ActionStep mute = withObj(step("mute"), "m");
  s.start("o", {{mute, withObj(move({1, 0, 0}, 1), "p")}});
  s.tick("o");
  // The capture begins after the tick, which keeps the mute's own log line out of the comparison
  // below.
  const LogCapture log;
  clearRunningSequences();
  EXPECT_TRUE(runningSequences().empty());
  // The sequence's own claim release took the remote override already; the
  // released mute still fades back, so the scene has something to clear.
  EXPECT_EQ(log.messages(), std::vector<std::string>{"🔇 Szenen-Zustand geraeumt (0 solo, 1 mute)"});
  EXPECT_TRUE(TALVENActionRemote::shared().positions.empty());
}

// Random bit patterns reach every size of double, the tiniest and the largest included, which
// evenly drawn values would hardly touch. The fixed seed makes a failure repeatable.
TEST(ActionRuntime, NotificationNumbersReadBackAsTheSameDouble) {
  std::mt19937_64 bits(20240611);
  int checked = 0;
  for (int i = 0; i < 100000; ++i) {
    double value = 0;
    const uint64_t raw = bits();
    std::memcpy(&value, &raw, sizeof value);
    // Infinities and NaN have no number text to read back. They need all exponent bits set, about
    // one pattern in 2048, so some 50 of the 100,000 drop out and the count below stays well above
    // 99,000.
    if (!std::isfinite(value)) continue;
    const std::string text = talvenShortestText(value);
    double read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    ASSERT_EQ(error, std::errc()) << text;
    // The reader stops at the first character it cannot use, so the end is checked too: otherwise
    // trailing characters would go unnoticed.
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(read, value) << text;
    // A point or an exponent marks the text as a floating number, so a whole value such as 1500 is
    // written 1500.0.
    ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
    ++checked;
  }
  EXPECT_GT(checked, 99000);
  EXPECT_EQ(talvenShortestText(1500.0), "1500.0");
  EXPECT_EQ(talvenShortestText(0.8), "0.8");
}

}  // namespace action_runtime_test
