// The per-tick evaluation on a 30 Hz clock over a real editing project: when
// actions fire, how their sequences are released, what the rules make of the
// pattern, and the gain and spread the engine gets.
#include "react/reaction_evaluation.h"

#include "reaction_harness.h"
#include "react/scene_state.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace reaction_evaluation_test {

using namespace reacttest;

namespace {

TlvTriggerDef def(const std::string& src, float min = 0, float max = 1) {
  TlvTriggerDef d;
  d.src = src;
  d.min = min;
  d.max = max;
  return d;
}

// A sequence that holds its object for `ms` and changes nothing else.
ActionSequence waiting(double ms) { return {{step("wait", 0, ms)}}; }

// The ticks (counted from 0) on which the action fired, by its log line.
std::vector<int> fireTicks(const std::vector<std::vector<std::string>>& perTick, const std::string& action) {
  // Relies on run, which puts the lines of tick i at place i. The words after the key are matched
  // too, so hit is not found in the line of a longer key, and a tick that fired twice would be
  // listed twice.
  std::vector<int> ticks;
  for (size_t i = 0; i < perTick.size(); ++i)
    for (const std::string& line : perTick[i])
      if (line.starts_with("⚡ Trigger " + action + " feuert auf ")) ticks.push_back(static_cast<int>(i));
  return ticks;
}

// Runs ticks, each after its script step, and returns each tick's log lines.
std::vector<std::vector<std::string>> run(ReactionHarness& h, const LogCapture& log,
                                          const std::vector<std::function<void()>>& script,
                                          const std::vector<double>& times = {}) {
  std::vector<std::vector<std::string>> lines;
  for (size_t i = 0; i < script.size(); ++i) {
    // Cleared before the script step, so what the step itself logs counts for its tick. Ticks
    // beyond the end of times go on by the harness's own clock.
    log.clear();
    script[i]();
    h.tick(i < times.size() ? std::optional<double>(times[i]) : std::nullopt);
    lines.push_back(log.messages());
  }
  return lines;
}

struct Case {
  const char* name;
  std::function<void(ReactionHarness&, const LogCapture&)> play;
};

}  // namespace

TEST(ReactionEvaluation, WhenActionsFire) {
  const Case cases[] = {
      {"a value window fires on each rising edge",
       [](ReactionHarness& h, const LogCapture& log) {
         // From 0.5 up the value is in the window: 0.8 at tick 1 enters, 0.9 stays in, 0.3 leaves
         // and 0.7 at tick 4 enters again. The 10 ms sequence is over before the next tick, 33 ms
         // later, so it does not get in the way.
         h.addObject("a", "hit", waiting(10), def("env.noise", 0.5f));
         std::vector<std::function<void()>> script;
         for (float v : {0.2f, 0.8f, 0.9f, 0.3f, 0.7f}) script.push_back([&h, v] { h.set("env.noise", v); });
         EXPECT_EQ(fireTicks(run(h, log, script), "hit"), (std::vector<int>{1, 4}));
       }},
      {"a cooldown swallows a re-entry 400 ms after a fire",
       [](ReactionHarness& h, const LogCapture& log) {
         TlvTriggerDef d = def("env.noise", 0.5f);
         d.cooldown = 1000;
         h.addObject("a", "hit", waiting(10), d);
         // 60 ticks are 2 s. The value comes back at tick 12, inside the 1000 ms cooldown, and is
         // still held when the cooldown ends at tick 30. That brings no late fire, as there is no
         // new edge.
         std::vector<std::function<void()>> script(60, [] {});
         script[0] = [&h] { h.set("env.noise", 0.9f); };
         script[6] = [&h] { h.set("env.noise", 0.1f); };
         script[12] = [&h] { h.set("env.noise", 0.9f); };  // 400 ms after the fire, then held
         EXPECT_EQ(fireTicks(run(h, log, script), "hit"), (std::vector<int>{0}));
       }},
      {"every 4 beats fires on beats 0, 4 and 8 once each",
       [](ReactionHarness& h, const LogCapture& log) {
         TlvTriggerDef d = def("session.beat");
         d.every = 4;
         h.addObject("a", "session.beat", waiting(10), d);
         // Starts the clock at beat 0. The 150 ticks last 5 s or 10 beats, so beat 12 is not
         // reached. A beat lasts 15 ticks, and the action must fire on the first of them and not
         // on the other 14.
         h.time_s = 0;
         // 2 beats per second at 120 bpm: beat 4 at 2 s, 8 at 4 s.
         EXPECT_EQ(fireTicks(run(h, log, std::vector<std::function<void()>>(150, [] {})), "session.beat"),
                   (std::vector<int>{0, 60, 120}));
       }},
      {"at 10 s fires once, again after going back, never at 0, at once when starting later",
       [](ReactionHarness& h, const LogCapture& log) {
         TlvTriggerDef ten = def("session.time");
         ten.at = 10;
         TlvTriggerDef zero = ten;
         zero.at = 0;
         h.addObject("a", "ten", waiting(10), ten);
         h.addObject("z", "zero", waiting(10), zero);
         // The action fires on the tick that reaches or passes 10 s: at tick 2, and not again at
         // 10.1. The jump back to 5 arms it once more, for 10.02 at tick 6.
         const std::vector<double> times{0, 9.9, 10.0, 10.1, 5, 9.99, 10.02, 12};
         const auto lines = run(h, log, std::vector<std::function<void()>>(times.size(), [] {}), times);
         EXPECT_EQ(fireTicks(lines, "ten"), (std::vector<int>{2, 6}));
         EXPECT_TRUE(fireTicks(lines, "zero").empty());
         // The reset forgets the last time seen, so the first tick at 12 s counts as having passed
         // 10.
         resetReactRuntime();
         const auto later = run(h, log, {[] {}}, {12.0});  // a new play starting at 12 s
         EXPECT_EQ(fireTicks(later, "ten"), std::vector<int>{0});
       }},
      {"a value source that is not on the bus is not evaluated",
       [](ReactionHarness& h, const LogCapture& log) {
         // The window of 0 to 1 would take in a 0, so a missing value must not be read as one. Not
         // even a state is made for the action.
         h.addObject("a", "hit", waiting(10), def("bio.hr", 0, 1));
         EXPECT_TRUE(fireTicks(run(h, log, std::vector<std::function<void()>>(5, [] {})), "hit").empty());
         EXPECT_EQ(triggerState("a", "hit"), nullptr);
       }},
      {"session.loop fires once at the first tick",
       [](ReactionHarness& h, const LogCapture& log) {
         // An instant sequence: it ends in its tick and leaves no active action
         // whose missing bus value the release check would reset.
         h.addObject("a", "session.loop", {{step("wait")}});
         EXPECT_EQ(fireTicks(run(h, log, std::vector<std::function<void()>>(10, [] {})), "session.loop"),
                   std::vector<int>{0});
       }},
      {"two actions due together: one now, the other aborts it on the next tick",
       [](ReactionHarness& h, const LogCapture& log) {
         // Both become due at tick 0, but an object runs one sequence at a time. The one left over
         // keeps its turn for tick 1, where the abort is logged ahead of its fire. The third tick
         // shows that app.one does not come back while its value stays up.
         h.addObject("a", "app.one", waiting(1000));
         h.track_("a").actions["app.two"] = waiting(1000);
         const auto lines = run(h, log, {[&h] {
                                           h.set("app.one", 1);
                                           h.set("app.two", 1);
                                         },
                                         [] {}, [] {}});
         EXPECT_EQ(fireTicks(lines, "app.one"), std::vector<int>{0});
         EXPECT_EQ(fireTicks(lines, "app.two"), std::vector<int>{1});
         EXPECT_EQ(lines[1].front(), "⏭️ Sequenz abgebrochen: a — neuer Trigger app.two");
         EXPECT_EQ(runningSequences().at("a").triggerKey, "app.two");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReactionHarness h;
    const LogCapture log;
    c.play(h, log);
  }
}

TEST(ReactionEvaluation, HowSequencesAreReleased) {
  ActionStep away = step("move", 0, 2000);
  away.to = {1, 0, 0};
  ActionStep solo = step("solo");
  solo.obj = "other";
  // One group, so the move and the solo start together. The cases hold it by reference, which
  // works because they are played before the test returns.
  const ActionSequence moving{{away, solo}};
  const Case cases[] = {
      {"snap ends the sequence, gives back its claims and the saved pattern",
       [&moving](ReactionHarness& h, const LogCapture&) {
         // No release is set, so the default applies, the snap of the title. The move lasts 2 s,
         // so it is the release that ends the sequence here and not its length.
         h.addObject("a", "tilt", moving, def("sensor.tilt", 0.5f));
         h.track_("a").patternID = "circle";
         h.set("sensor.tilt", 0.9f);
         h.tick();
         h.receiver.onPatternChange({{"id", "a"}, {"to", "rose3"}});
         EXPECT_EQ(h.edit.tracks()[0].patternID, "rose3");
         EXPECT_FALSE(TALVENSceneState::shared().solo.empty());
         h.set("sensor.tilt", 0.1f);
         const auto r = h.tick();
         EXPECT_TRUE(runningSequences().at("a").done);  // stays, inert, until replaced or reset
         EXPECT_TRUE(TALVENSceneState::shared().solo.empty());
         EXPECT_EQ(h.edit.tracks()[0].patternID, "circle");
         EXPECT_FALSE(activeAction("a"));
         EXPECT_FALSE(r.at("a"));  // no rules: the object is its own again
       }},
      {"hold keeps the sequence running without its claims",
       [&moving](ReactionHarness& h, const LogCapture&) {
         TlvTriggerDef d = def("sensor.tilt", 0.5f);
         d.release = "hold";
         h.addObject("a", "tilt", moving, d);
         h.set("sensor.tilt", 0.9f);
         // The value leaves the window between the two ticks, yet the move towards x = 1 goes on;
         // the solo claim is given up all the same.
         const float x0 = h.tick().at("a")->pos.x;
         h.set("sensor.tilt", 0.1f);
         const float x1 = h.tick().at("a")->pos.x;
         EXPECT_GT(x1, x0);
         EXPECT_TRUE(TALVENSceneState::shared().solo.empty());
         EXPECT_TRUE(isSequenceRunning("a"));
       }},
      {"glide fades back over 300 ms",
       [&moving](ReactionHarness& h, const LogCapture&) {
         TlvTriggerDef d = def("sensor.tilt", 0.5f);
         d.release = "glide";
         d.releaseTime = 300;
         h.addObject("a", "tilt", moving, d);
         h.set("sensor.tilt", 0.9f);
         for (int i = 0; i < 15; ++i) h.tick();
         h.set("sensor.tilt", 0.1f);
         std::vector<float> xs;
         int ticks = 0;
         // The releasing tick is the start of the fade, and nine more of 33 ms make the 300, hence
         // 10 ticks. The bound of 30 ends the loop if the release does not finish.
         while (isSequenceRunning("a") && ticks < 30) {
           xs.push_back(h.tick().at("a")->pos.x);
           ++ticks;
         }
         EXPECT_EQ(ticks, 10);  // 300 ms at 30 Hz, from the releasing tick
         EXPECT_NEAR(xs.back(), 0, 1e-6);
         EXPECT_TRUE(std::is_sorted(xs.rbegin(), xs.rend()));
       }},
      {"a time condition on a value key runs one tick and is released on the next",
       [](ReactionHarness& h, const LogCapture& log) {
         // The bus has no env.noise in this case. Passing 10 s starts the action without it, and
         // the release check at the next tick finds no value and ends the sequence, long before
         // its 5000 ms.
         TlvTriggerDef d = def("env.noise");
         d.at = 10;
         h.addObject("a", "noise", waiting(5000), d);
         h.tick(9.99);
         h.tick(10.02);
         EXPECT_TRUE(isSequenceRunning("a"));
         EXPECT_EQ(log.startingWith("⚡ Trigger noise").size(), 1u);
         h.tick();
         EXPECT_FALSE(isSequenceRunning("a"));
       }},
      {"an impulse's sequence runs on to its end after the pulse",
       [](ReactionHarness& h, const LogCapture&) {
         h.addObject("a", "sensor.shake", waiting(1000));
         h.set("sensor.shake", 0.9f);
         h.tick();
         // Tick 0 fired and ten more make 333 ms; the pulse is gone at tick 11. The sequence runs
         // 1000 ms or 30 ticks from the fire, so 30 - 11 = 19 are left to count.
         for (int i = 0; i < 10; ++i) h.tick();  // 0.35 s of pulse
         h.remove("sensor.shake");
         h.tick();
         EXPECT_FALSE(activeAction("a"));
         ASSERT_NE(triggerState("a", "sensor.shake"), nullptr);
         EXPECT_EQ(triggerState("a", "sensor.shake")->fireCount, 0);
         EXPECT_TRUE(isSequenceRunning("a"));
         int more = 0;
         while (isSequenceRunning("a") && more < 60) {
           h.tick();
           ++more;
         }
         EXPECT_EQ(more, 19);  // to the end of its second, at tick 30
         // A sequence that reached its end is removed, unlike the one cut off by snap, which stays
         // as done.
         EXPECT_FALSE(runningSequences().contains("a"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReactionHarness h;
    const LogCapture log;
    c.play(h, log);
  }
}

TEST(ReactionEvaluation, RulesShapeThePatternAndTheClampsAlwaysHold) {
  // Each value starts outside its range and the rule's source is missing from the snapshot, so
  // what changes here is the work of the clamps alone. They hold the beats too, raising 0.1 to
  // 0.25.
  PatternParams wild;
  wild.radius = 3;
  wild.height = -4;
  wild.offX = 9;
  wild.offZ = -9;
  const ReactRuleResult none = applyReactRules(wild, {{"bio.hr", "radius", 1, "lin"}}, {}, "", 0.1);
  EXPECT_EQ(none.params.radius, 1);
  EXPECT_EQ(none.params.height, -1);
  EXPECT_EQ(none.params.offX, 5);
  EXPECT_EQ(none.params.offZ, -5);
  EXPECT_EQ(none.beats, 0.25);
  EXPECT_FALSE(none.gain || none.spread || none.pos);

  const TALVENReactSnapshot full{{"a", 1.0f}, {"b", 0.81f}};
  // At full value the speed rule divides the beats by 5: 8 / 5 = 1.6. The negative amount
  // lengthens them instead and stops at 32, the upper end.
  EXPECT_NEAR(applyReactRules({}, {{"a", "speed", 1, "lin"}}, full, "", 8).beats, 1.6, 1e-6);
  EXPECT_EQ(applyReactRules({}, {{"a", "speed", -5, "lin"}}, full, "", 8).beats, 32);
  // The gains add up on top of 1: 1 + 0.5 + 0.8 = 2.3, where multiplying 1.5 by 1.8 would give
  // 2.7. The sum is not capped at 1 here; that comes after the scene level, as the next test
  // shows.
  const ReactRuleResult gains = applyReactRules({}, {{"a", "gain", 0.5f, "lin"}, {"", "gain", 0.8f, "lin"}}, full, "a", 8);
  EXPECT_NEAR(*gains.gain, 2.3f, 1e-6);
  // log takes the square root, 0.9 for 0.81, and exp the square, 0.6561, which brings the radius
  // of 0.7 down to about 0.372.
  EXPECT_NEAR(*applyReactRules({}, {{"b", "spread", 1, "log"}}, full, "", 8).spread, 0.9f, 1e-6);
  EXPECT_NEAR(applyReactRules({}, {{"b", "radius", -0.5f, "exp"}}, full, "", 8).params.radius, 0.7f - 0.5f * 0.6561f,
              1e-6);
  // Two rules that both ask for the other direction turn it once; if each flipped it, the second
  // would undo the first.
  EXPECT_EQ(applyReactRules({}, {{"b", "dir", 1, "lin"}, {"b", "dir", 1, "lin"}}, full, "", 8).params.dir, -1);
  const ReactRuleResult turned = applyReactRules({}, {{"a", "override", 0.25f, "lin"}}, full, "", 8);
  EXPECT_NEAR(turned.pos->x, 0.7f, 1e-6);
  EXPECT_NEAR(turned.pos->z, 0.0f, 1e-6);
}

TEST(ReactionEvaluation, TheEngineGetsTheSceneLevelTimesTheOverride) {
  {
    SCOPED_TRACE("gain rules of 0.5 and 0.8 on full values, the scene level 0.25");
    ReactionHarness h;
    EditTrack& t = h.addObject("a", "none", {});
    t.react = {{"app.x", "gain", 0.5f, "lin"}, {"app.x", "gain", 0.8f, "lin"}};
    TALVENSceneState::shared().setMute("a", true, 0);
    // Replaces the mute just set with a standing level of 0.25. Scene level and gain are
    // multiplied before the cap at 1: 2.3 × 0.25 = 0.575, where capping first would give 0.25.
    TALVENSceneState::shared().mute["a"] = {0.25f, 0.25f, 0};
    h.set("app.x", 1);
    h.tick();
    ASSERT_FALSE(h.calls.empty());
    EXPECT_NEAR(h.calls.back().value, std::min(2.3f * 0.25f, 1.0f), 1e-6);
    TALVENSceneState::shared().mute.clear();
    h.tick();
    EXPECT_EQ(h.calls.back().value, 1.0f);  // min(2.3, 1)
  }
  {
    SCOPED_TRACE("soloed away: 0.2 × the saved volume, then the saved volume once");
    ReactionHarness h;
    h.addObject("a", "none", {});
    // Switching the reactions off does not take the object out of the scene: the solo of b still
    // ducks it, to 0.2 × 0.6 = 0.12.
    h.track_("a").reactive = false;
    trackVolumes["a"] = 0.6f;
    TALVENSceneState::shared().solo["b"] = {};
    TALVENSceneState::shared().soloAmount = 0.2f;
    h.tick();
    h.tick();
    ASSERT_EQ(h.calls.size(), 2u);
    EXPECT_NEAR(h.calls[1].value, 0.12f, 1e-6);
    TALVENSceneState::shared().solo.clear();
    // Three ticks bring a single call: the saved volume is sent once and then forgotten, so later
    // ticks leave the engine alone.
    for (int i = 0; i < 3; ++i) h.tick();  // the duck returns to 1 at the next advance
    ASSERT_EQ(h.calls.size(), 3u);
    EXPECT_EQ(h.calls[2].value, 0.6f);
    EXPECT_FALSE(savedGain("a"));
  }
  {
    SCOPED_TRACE("the own spread wins over a remote one; nothing left restores the saved spread");
    ReactionHarness h;
    EditTrack& t = h.addObject("a", "none", {});
    t.spread = 0.3f;
    t.react = {{"app.s", "spread", 0.5f, "lin"}};
    // Both spreads are there from the start, and taking them away one at a time shows their order:
    // the rule's 0.5, the remote 0.9, then the saved 0.3.
    TALVENActionRemote::shared().spreads["a"] = 0.9f;
    h.set("app.s", 1);
    h.tick();
    EXPECT_EQ(h.calls.back().value, 0.5f);
    h.remove("app.s");
    h.tick();
    EXPECT_EQ(h.calls.back().value, 0.9f);
    TALVENActionRemote::shared().spreads.clear();
    h.tick();
    EXPECT_EQ(h.calls.back().value, 0.3f);
    EXPECT_FALSE(savedSpread("a"));
  }
}

TEST(ReactionEvaluation, TheResetPutsEverythingBackInItsOrder) {
  ReactionHarness h;
  ActionStep mute = step("mute");
  mute.obj = "other";
  ActionStep gain = step("gain", 0, 5000);
  gain.amount = 0.5;
  ActionStep farSpread = step("spread", 0, 5000);
  farSpread.obj = "b";
  EditTrack& t = h.addObject("a", "app.go", {{mute, gain, farSpread}});
  t.volume = 0.7f;
  trackVolumes["a"] = 0.7f;  // as the engine holds it
  h.addObject("b", "none", {});
  h.track_("b").spread = 0.4f;
  h.set("app.go", 1);
  h.tick();
  h.tick();
  h.receiver.onDoppler({{"id", "a"}, {"state", "on"}, {"amount", "2"}});
  ASSERT_EQ(h.edit.tracks()[0].dopplerMode, "real");
  int restored = 0;
  // Writes a line of its own into the log when the tracks change, so the restoring has a place
  // among the other steps and their order can be compared.
  QObject::connect(&h.edit, &EditProject::tracksChanged, &h.edit, [&restored] {
    ++restored;
    talvenLog(TALVENLogLevel::info, "restored");
  });
  // Opened after the two ticks, so it holds what the reset logs and not the start of the sequence.
  const LogCapture log;
  resetReactRuntime();
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"volume a 0.7",  // 1. volumes, 2. spreads
                                                      "spread b 0.4",
                                                      // 4. The sequence's claims: the mute fades back,
                                                      // the remote spread is gone with its claim.
                                                      "🔇 Szenen-Zustand geraeumt (0 solo, 1 mute)",
                                                      "restored",  // 8. the saved Doppler state
                                                      "🔄 Reaktions-Laufzeit zurueckgesetzt"}));
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(h.edit.tracks()[0].dopplerMode, "off");
  EXPECT_TRUE(reactObjects().empty() && runningSequences().empty());
  EXPECT_TRUE(TALVENTriggerBus::shared().snapshot().empty());
  EXPECT_TRUE(TALVENSceneState::shared().mute.empty());
}

TEST(ReactionEvaluation, ElapsedTimeOfTheRunningSequence) {
  ReactionHarness h;
  h.addObject("a", "app.go", waiting(1000));
  // -1 stands for no answer: there is no sequence yet here, and further down the rate is 0.
  EXPECT_EQ(sequenceElapsed("a", 0, 48000), -1);
  h.set("app.go", 1);
  h.tick(2.0);
  // Positions are in samples: the start at 2.0 s is sample 96000, and 24000 more are 0.5 s at
  // 48000.
  EXPECT_DOUBLE_EQ(sequenceElapsed("a", 96000 + 24000, 48000), 0.5);
  EXPECT_EQ(sequenceElapsed("a", 96000, 0), -1);
  EXPECT_TRUE(isSequenceRunning("a"));
  EXPECT_FALSE(isSequenceRunning("b"));
}

}  // namespace reaction_evaluation_test
