// The reactions on a track as the reaction editor edits them: triggers by
// name, renames of triggers and actions, sequence steps, stretching and rules.
#include "call_log.h"
#include "project/edit_project.h"
#include "project/step_sequence.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace reaction_operations_test {
namespace {

ActionStep step(const char* label, double beats, double time) {
  ActionStep s;
  s.label = label;
  s.beats = beats;
  s.time = time;
  s.dur = 300;
  s.fade = 40;
  s.fadeIn = 20;
  s.fadeOut = 30;
  s.bpm = 90;
  return s;
}

// Track "a": trigger "hit" listening to "kick" with its sequence, a sequence
// "spin" without a trigger, and two rules.
EditTrack reactingTrack() {
  EditTrack t;
  t.id = "a";
  t.triggers["hit"] = TlvTriggerDef{.src = "kick", .min = 0.5f, .cooldown = 100};
  // Two groups, of two steps and one. Between them they hold a positive beats value (2), a
  // positive time (500) and a negative beats value (-1), the inputs the stretch test tells apart.
  t.actions["hit"] = {{step("first", 2, 0), step("second", 0, 500)}, {step("third", -1, 0)}};
  t.actions["spin"] = {{step("spin", 4, 0)}};
  t.react = {TlvReactRule{.src = "bass"}, TlvReactRule{.src = "hat", .target = "gain", .amount = 0.5f}};
  return t;
}

// Builds a project from a new copy of the track, so a case sees neither the edits nor the dirty
// mark of the one before.
struct Fixture : RecordedProject {
  Fixture() : RecordedProject({reactingTrack()}) {}
  const EditTrack& a() { return at(0); }
};

// Keeps the map's iteration order, and the lists it is compared with are ordered too: a new
// expected name has to go in its sorted place, as "hit" before "turn" or "_my_hit_" before "spin".
std::vector<std::string> keys(const auto& map) {
  std::vector<std::string> result;
  for (const auto& [key, value] : map) result.push_back(key);
  return result;
}

}  // namespace

TEST(TrackReactions, DefaultAndStoredTriggers) {
  Fixture f;
  // "snare" has no stored trigger on the track, so the getter answers with a definition made up
  // from the name: the name itself as source and the defaults spelled out below.
  const TlvTriggerDef fallback = f.p().trackTrigger("a", "snare");
  EXPECT_EQ(fallback, (TlvTriggerDef{.src = "snare", .min = 0, .max = 1, .cooldown = 0, .every = 0, .at = -1,
                                     .repeatN = 1, .release = "snap", .releaseTime = 200}));
  EXPECT_EQ(f.p().trackTrigger("zz", "hit").src, "hit");
  EXPECT_EQ(f.p().trackTrigger("a", "hit").src, "kick");
  EXPECT_FALSE(f.p().dirty());

  // An empty source is not stored as such: the setter puts the trigger's own name in its place, so
  // "" becomes "snare" while every = 4 is kept.
  f.p().setTrackTrigger("a", "snare", TlvTriggerDef{.src = "", .every = 4});
  EXPECT_EQ(f.a().triggers.at("snare"), (TlvTriggerDef{.src = "snare", .every = 4}));
  EXPECT_TRUE(f.p().dirty());
}

// Each rename against the track above: the trigger and sequence names after
// it, the source the moved trigger listens to, and whether it marked.
TEST(TrackReactions, Renames) {
  struct Case {
    const char* what;
    std::function<void(EditProject&)> rename;
    std::vector<std::string> triggers, actions;
    const char* movedName;  // the trigger whose source is checked; none when null
    const char* movedSrc;
    bool dirty;
  };
  // The two renames treat names differently. The trigger rename turns dots and blanks into
  // underscores and trims tabs, so " my.hit " ends as "_my_hit_"; the action rename keeps the dot
  // of "pad.1", and the trigger then listens to "pad.1" instead of "kick". Either one moves
  // trigger and sequence together, and a target name that another sequence already holds leaves
  // both where they are.
  const Case cases[] = {
      {"dot and outer blanks", [](EditProject& p) { p.renameTrackTrigger("a", "hit", " my.hit "); },
       {"_my_hit_"}, {"_my_hit_", "spin"}, "_my_hit_", "kick", true},
      {"outer tabs are trimmed", [](EditProject& p) { p.renameTrackTrigger("a", "hit", "\tboom\t"); }, {"boom"},
       {"boom", "spin"}, "boom", "kick", true},
      {"a name a sequence holds is refused", [](EditProject& p) { p.renameTrackTrigger("a", "hit", "spin"); },
       {"hit"}, {"hit", "spin"}, "hit", "kick", false},
      {"the same name changes nothing", [](EditProject& p) { p.renameTrackTrigger("a", "hit", "hit"); }, {"hit"},
       {"hit", "spin"}, "hit", "kick", false},
      // An empty name becomes the source; the definition comes along, its cooldown kept.
      {"empty name: the source", [](EditProject& p) { p.renameTrackTrigger("a", "hit", "\t"); }, {"kick"},
       {"kick", "spin"}, "kick", "kick", true},
      {"empty name of a trigger without a definition keeps it",
       [](EditProject& p) { p.renameTrackTrigger("a", "spin", ""); }, {"hit"}, {"hit", "spin"}, nullptr, nullptr,
       false},
      {"a stored-less trigger takes its old name as source",
       [](EditProject& p) { p.renameTrackTrigger("a", "spin", "turn"); }, {"hit", "turn"}, {"hit", "turn"}, "turn",
       "spin", true},
      {"unknown track", [](EditProject& p) { p.renameTrackTrigger("zz", "hit", "x"); }, {"hit"}, {"hit", "spin"},
       "hit", "kick", false},
      {"action to a dotted name", [](EditProject& p) { p.renameTrackAction("a", "hit", "pad.1"); }, {"pad.1"},
       {"pad.1", "spin"}, "pad.1", "pad.1", true},
      {"action to a plain name", [](EditProject& p) { p.renameTrackAction("a", "hit", "pad"); }, {"pad"},
       {"pad", "spin"}, "pad", "kick", true},
      {"action onto a name a sequence holds is refused",
       [](EditProject& p) { p.renameTrackAction("a", "spin", "hit"); }, {"hit"}, {"hit", "spin"}, "hit", "kick",
       false},
      {"action without a sequence", [](EditProject& p) { p.renameTrackAction("a", "nope", "x.y"); }, {"hit"},
       {"hit", "spin"}, "hit", "kick", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.rename(f.p());
    EXPECT_EQ(keys(f.a().triggers), c.triggers);
    EXPECT_EQ(keys(f.a().actions), c.actions);
    // Guards the lookups: the case that checks no trigger has null in both pointers, and building
    // a std::string from null is undefined.
    if (c.movedName) {
      EXPECT_EQ(f.a().triggers.at(c.movedName).src, c.movedSrc);
      // A source of "kick" means the stored definition came along, so its other values must be
      // there too. For "turn" and "pad.1" the source comes from a name, and the check is skipped.
      // The std::string makes this a comparison of text, not of pointers.
      if (std::string(c.movedSrc) == "kick") {
        EXPECT_EQ(f.a().triggers.at(c.movedName).cooldown, 100);
        EXPECT_EQ(f.a().triggers.at(c.movedName).min, 0.5f);
      }
    }
    EXPECT_EQ(f.p().dirty(), c.dirty);
  }
  // The moved sequence is the old one, whole.
  Fixture f;
  f.p().renameTrackTrigger("a", "hit", "x");
  EXPECT_EQ(f.a().actions.at("x"), reactingTrack().actions.at("hit"));
}

TEST(TrackReactions, RefusedNamesAreLogged) {
  Fixture f;
  LogCapture log;
  f.p().renameTrackTrigger("a", "hit", "spin");
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Trigger-Name schon belegt: spin"));
  f.p().renameTrackAction("a", "spin", "hit");
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Trigger-Name schon belegt: hit"));
  EXPECT_EQ(f.a().actions.at("spin"), reactingTrack().actions.at("spin")) << "neither sequence overwritten";
  EXPECT_EQ(f.a().actions.at("hit"), reactingTrack().actions.at("hit"));
}

TEST(TrackReactions, StepsAndLabels) {
  Fixture f;
  const std::vector<TrackActionStep> steps = f.p().trackActionSteps("a", "hit");
  ASSERT_EQ(steps.size(), 3u);
  // The steps come flattened, group by group, each with the pair of indices it has in the nested
  // lists. Two steps and one step give 0/0, 0/1 and 1/0, the same pairs setTrackActionStepMode
  // takes.
  EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{steps[0].group, steps[0].step},
                                                    {steps[1].group, steps[1].step},
                                                    {steps[2].group, steps[2].step}}),
            (std::vector<std::pair<size_t, size_t>>{{0, 0}, {0, 1}, {1, 0}}));
  EXPECT_EQ(steps[2].action.label, "third");
  EXPECT_TRUE(f.p().trackActionSteps("a", "nope").empty());
  EXPECT_TRUE(f.p().trackActionSteps("zz", "hit").empty());
  EXPECT_EQ(f.p().trackActionLabel("a", "hit"), "first");
  EXPECT_EQ(f.p().trackActionLabel("a", "nope"), "");

  EditTrack emptyFirst = reactingTrack();
  emptyFirst.actions["hit"].front().clear();  // group 0 has no step: no label
  f.p().setTracks({emptyFirst});
  // "third" is still there in group 1, yet the label is not taken from a later group.
  EXPECT_EQ(f.p().trackActionLabel("a", "hit"), "");
}

// Only a step inside both lists changes; every index outside changes nothing.
TEST(TrackReactions, StepModeByIndex) {
  struct Case {
    int64_t group, step;
    bool changes;
  };
  // Group 0 has two steps and group 1 has one, so 0/2, 1/1 and 2/0 are each one past an end, the
  // last in the outer list. The negative pairs check that a signed index is refused rather than
  // used as a huge unsigned one.
  const Case cases[] = {{0, 1, true}, {1, 0, true}, {0, 2, false}, {1, 1, false},
                        {2, 0, false}, {-1, 0, false}, {0, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.step));
    Fixture f;
    f.p().setTrackActionStepMode("a", "hit", c.group, c.step, "rel");
    EditTrack expected = reactingTrack();
    if (c.changes) expected.actions["hit"][size_t(c.group)][size_t(c.step)].mode = "rel";
    EXPECT_EQ(f.a().actions, expected.actions);
    EXPECT_EQ(f.p().dirty(), c.changes);
  }
}

// Stretching scales positive beats and times only; 1, 0, a negative and a
// non-finite factor leave the sequence alone.
TEST(TrackReactions, Stretch) {
  const ActionSequence sequence = reactingTrack().actions.at("hit");
  ActionSequence doubled = sequence;
  // Doubling turns 2 beats into 4 and the time 500 into 1000. The zeros and the -1 of "third"
  // stay, as do duration, fades and bpm.
  doubled[0][0].beats = 4;
  doubled[0][1].time = 1000;
  EXPECT_EQ(stretchActionSequence(sequence, 2), doubled);
  // INFINITY and NAN are floats; without the casts the braced list would mix two types and not
  // compile.
  for (const double factor : {1.0, 0.0, -2.0, double(INFINITY), double(NAN)}) {
    SCOPED_TRACE(factor);
    EXPECT_EQ(stretchActionSequence(sequence, factor), sequence);
  }

  Fixture f;
  f.p().stretchTrackActions("a", "hit", 2);
  EXPECT_EQ(f.a().actions.at("hit"), doubled);
  EXPECT_TRUE(f.p().dirty());
  Fixture none;
  none.p().stretchTrackActions("a", "nope", 2);
  EXPECT_FALSE(none.p().dirty());
}

// Rule edits by index: amounts limited to −1 … 1, indices outside the list change nothing.
TEST(TrackReactions, Rules) {
  using Edit = std::function<void(EditProject&)>;
  struct Case {
    const char* what;
    Edit edit;
    std::vector<TlvReactRule> expected;
  };
  const std::vector<TlvReactRule> rules = reactingTrack().react;
  // Gives the original rules with one field of rule i replaced, through a pointer to member. Field
  // and value are auto because amounts are floats, while sources and targets are strings.
  auto with = [&](size_t i, auto field, auto value) {
    std::vector<TlvReactRule> r = rules;
    r[i].*field = value;
    return r;
  };
  // Amounts are clamped, 1.7 to 1 and -3 to -1, and NaN is stored as 0. With two rules, index 2 is
  // the first one outside the list.
  const Case cases[] = {
      {"amount 1.7", [](EditProject& p) { p.setTrackReactAmount("a", 1, 1.7f); }, with(1, &TlvReactRule::amount, 1.f)},
      {"amount -3", [](EditProject& p) { p.setTrackReactAmount("a", 0, -3); }, with(0, &TlvReactRule::amount, -1.f)},
      {"amount 0.25", [](EditProject& p) { p.setTrackReactAmount("a", 0, 0.25f); },
       with(0, &TlvReactRule::amount, 0.25f)},
      {"amount no number", [](EditProject& p) { p.setTrackReactAmount("a", 0, NAN); },
       with(0, &TlvReactRule::amount, 0.f)},
      {"source", [](EditProject& p) { p.setTrackReactSource("a", 1, "snare"); },
       with(1, &TlvReactRule::src, std::string("snare"))},
      {"target", [](EditProject& p) { p.setTrackReactTarget("a", 0, "spread"); },
       with(0, &TlvReactRule::target, std::string("spread"))},
      {"remove", [](EditProject& p) { p.removeTrackReactRule("a", 0); }, {rules[1]}},
      {"index at the end", [](EditProject& p) { p.setTrackReactAmount("a", 2, 0.5f); }, rules},
      {"negative index", [](EditProject& p) { p.removeTrackReactRule("a", -1); }, rules},
      {"unknown track", [](EditProject& p) { p.setTrackReactSource("zz", 0, "x"); }, rules},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.edit(f.p());
    EXPECT_EQ(f.a().react, c.expected);
    // The expected mark is derived from the lists: a case whose expected rules equal the original
    // ones also demands an unmarked project.
    EXPECT_EQ(f.p().dirty(), c.expected != rules);
  }
}

}  // namespace reaction_operations_test
