/*
 * Checks the JSON form of the reaction records: trigger definitions, rules, action steps and their
 * sequences, and controls. Writing leaves out fields at their default and reading fills them in
 * again, so a record with valid values comes back equal. A field of the wrong type falls back by
 * itself, while an element that is no object costs the whole table or list, or for sequences just
 * the action it belongs to. The tests share no state and can run in any order.
 */
#include "project/reaction_records.h"
#include "made_record.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace reaction_dictionary_test {

using nlohmann::json;

namespace {

// A temporary may be passed, since it lives until the call is over.
std::map<std::string, TlvTriggerDef> readTriggers(const json& value) { return TlvTriggerDef::fromDictionary(&value); }

}  // namespace

// Keys at their default stay out; the window, time and repeat bounds decide what is written.
TEST(ReactionDictionary, TriggerDefinitionKeys) {
  struct Case {
    const char* what;
    TlvTriggerDef def;
    json written;
  };
  // Builds a definition that has a source, because one without a source would not be written at
  // all, and then applies the change of the case.
  const auto with = [](auto change) {
    TlvTriggerDef d;
    d.src = "sensor.shake";
    change(d);
    return d;
  };
  // 0 is a real value for "at" and "repeat" and must be written, so it has to stay distinct from
  // their defaults. A window from -0.5 to 1.5 covers all of 0 to 1 and therefore writes neither
  // bound.
  const Case cases[] = {
      {"defaults", with([](TlvTriggerDef&) {}), {{"src", "sensor.shake"}}},
      {"min only", with([](TlvTriggerDef& d) { d.min = 0.25f; }), {{"src", "sensor.shake"}, {"min", 0.25}}},
      {"time mode at 0", with([](TlvTriggerDef& d) { d.at = 0; }), {{"src", "sensor.shake"}, {"at", 0.0}}},
      {"endless repeat", with([](TlvTriggerDef& d) { d.repeatN = 0; }), {{"src", "sensor.shake"}, {"repeat", 0}}},
      {"window beyond 0 … 1", with([](TlvTriggerDef& d) { d.min = -0.5f, d.max = 1.5f; }), {{"src", "sensor.shake"}}},
      {"every key",
       with([](TlvTriggerDef& d) {
         d.max = 0.5f, d.cooldown = 250, d.every = 4, d.at = 12.5, d.release = "glide", d.releaseTime = 80;
       }),
       {{"src", "sensor.shake"},
        {"max", 0.5},
        {"cooldown", 250.0},
        {"every", 4},
        {"at", 12.5},
        {"release", "glide"},
        {"release_time", 80.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json dictionary = TlvTriggerDef::toDictionary({{"hit", c.def}});
    EXPECT_EQ(dictionary, (json{{"hit", c.written}}));
    TlvTriggerDef expected = c.def;
    // Bounds outside 0 to 1 are not written, so they read back as the limits themselves: -0.5
    // becomes 0 and 1.5 becomes 1.
    expected.min = std::max(expected.min, 0.0f);
    expected.max = std::min(expected.max, 1.0f);
    EXPECT_EQ(readTriggers(dictionary), (std::map<std::string, TlvTriggerDef>{{"hit", expected}}));
  }
  // 32-bit fields are written widened and come back as the same float.
  TlvTriggerDef d = with([](TlvTriggerDef& t) { t.min = 0.1f; });
  // The stored number is about 0.10000000149, not 0.1. The shortest text used for the floats of a
  // track does not apply here.
  EXPECT_EQ(TlvTriggerDef::toDictionary({{"a", d}})["a"]["min"].get<double>(), static_cast<double>(0.1f));
  // A definition without a source is neither written nor read.
  EXPECT_EQ(TlvTriggerDef::toDictionary({{"a", TlvTriggerDef{}}}), json::object());
}

TEST(ReactionDictionary, TriggerDefinitionsReadLeniently) {
  // Each bad value in "a" falls back alone: 2.5 is not whole, 1e30 does not fit an int, 1e40 does
  // not fit a float, and the others have the wrong type. "b" and "c" have no usable source and are
  // dropped.
  const json file = json::parse(R"({"a": {"src": "app.go", "every": 2.5, "repeat": 1e30, "min": "0.5", "max": 1e40,
                                         "release": 3},
                                   "b": {"src": ""}, "c": {"min": 0.5}, "d": {"src": "app.d", "repeat": 3}})");
  const auto read = readTriggers(file);
  ASSERT_EQ(read.size(), 2u);
  TlvTriggerDef a;
  a.src = "app.go";
  // Only the source differs from a default definition.
  EXPECT_EQ(read.at("a"), a);
  EXPECT_EQ(read.at("d").repeatN, 3);
  // One member that is no object empties the whole table.
  EXPECT_TRUE(readTriggers(json::parse(R"({"a": {"src": "x"}, "b": 3})")).empty());
  // A missing table and a value of the wrong type both give an empty map, not an error.
  EXPECT_TRUE(readTriggers(json::array()).empty());
  EXPECT_TRUE(TlvTriggerDef::fromDictionary(nullptr).empty());
}

TEST(ReactionDictionary, Rules) {
  TlvReactRule plain;
  TlvReactRule full{"env.noise", "gain", -0.5f, "exp"};
  // The target is written even at its default, so a rule never becomes an empty object.
  EXPECT_EQ(TlvReactRule::toDictionary(plain), (json{{"target", "radius"}}));
  EXPECT_EQ(TlvReactRule::toDictionary(full),
            (json{{"src", "env.noise"}, {"target", "gain"}, {"amount", -0.5}, {"curve", "exp"}}));
  const json list = encodeReactRules({plain, full, plain});
  EXPECT_EQ(list.size(), 3u);
  // Order and duplicates are kept.
  EXPECT_EQ(decodeReactRules(&list), (std::vector<TlvReactRule>{plain, full, plain}));

  // A single object is accepted in place of a list and read as a list of one.
  const json single = TlvReactRule::toDictionary(full);
  EXPECT_EQ(decodeReactRules(&single), std::vector<TlvReactRule>{full});
  // One element that is no object discards the whole list, including the valid rule before it.
  for (const json& odd : {json::parse(R"([{"target": "gain"}, 3])"), json("radius"), json(1)}) {
    SCOPED_TRACE(odd.dump());
    EXPECT_TRUE(decodeReactRules(&odd).empty());
  }
  EXPECT_TRUE(decodeReactRules(nullptr).empty());
}

TEST(ReactionDictionary, Steps) {
  // Negative numbers count as not set: none of them is written, and they read back as defaults.
  ActionStep negative;
  negative.fade = -1, negative.dur = -2, negative.jitter = -0.5f, negative.beats = -1, negative.time = -3,
  negative.bpm = -120;
  // A fade-in of 0 is an explicit choice and must survive, unlike the negative values above.
  negative.fadeIn = 0;
  EXPECT_EQ(ActionStep::toDictionary(negative), (json{{"cmd", "move"}, {"fadeIn", 0.0}}));
  ActionStep back = ActionStep::fromDictionary(ActionStep::toDictionary(negative));
  EXPECT_EQ(back, made<ActionStep>([](ActionStep& s) { s.fadeIn = 0; }));

  // Filled by position, so the values must follow the order in which ActionStep declares its
  // fields; a field added in the middle shifts the rest.
  const ActionStep full{"start", "rel", {1, -2, 0.5f}, 0.25, "trk_1", "radius", "spiral", "on", 30,
                        500,     5,     20,            "inout", 0.1f, 2,        750,      90,   "go"};
  const json written = ActionStep::toDictionary(full);
  // One key for each of the 18 values above, so none was taken for a default and left out.
  EXPECT_EQ(written.size(), 18u);
  // A round trip alone would not notice two text keys swapped in both directions, so these two are
  // checked by name.
  EXPECT_EQ(written["param"], "radius");
  EXPECT_EQ(written["pattern"], "spiral");
  EXPECT_EQ(ActionStep::fromDictionary(written), full);

  struct ToCase {
    const char* to;
    TALVENPosition read;
  };
  // Only an array of exactly three numbers is a position. Anything else gives the default one as a
  // whole, without keeping the entries that are valid.
  for (const ToCase& c : {ToCase{"[1, 2]", {}}, ToCase{"[1, 2, 3]", {1, 2, 3}}, ToCase{"[1, 2, \"3\"]", {}},
                          ToCase{"[1, 2, 3, 4]", {}}, ToCase{"{\"x\": 1}", {}}}) {
    SCOPED_TRACE(c.to);
    EXPECT_EQ(ActionStep::fromDictionary(json{{"to", json::parse(c.to)}}).to, c.read);
  }
}

TEST(ReactionDictionary, ActionSequences) {
  const ActionStep wait = made<ActionStep>([](ActionStep& s) { s.cmd = "wait", s.time = 100; });
  const std::map<std::string, ActionSequence> actions{
      {"go", {{wait, ActionStep{}}, {}}},  // an empty group is kept
      {"idle", {}},                        // an action without groups is left out
  };
  const json written = encodeActionSequences(actions);
  EXPECT_EQ(written, json::parse(R"({"go": [[{"cmd": "wait", "time": 100.0}, {"cmd": "move"}], []]})"));
  // "idle" was not written, so it is missing after reading.
  EXPECT_EQ(decodeActionSequences(written), (std::map<std::string, ActionSequence>{{"go", actions.at("go")}}));

  // "shallow" lists its steps without a group around them, and "mixed" has a 3 among its steps.
  // Both are dropped whole, as is "text", and the other actions are not affected.
  const json file = json::parse(R"({"shallow": [{"cmd": "wait"}], "empty": [], "ok": [[{"cmd": "gain"}]],
                                   "mixed": [[{"cmd": "gain"}, 3]], "text": "x"})");
  const auto read = decodeActionSequences(file);
  ASSERT_EQ(read.size(), 2u);
  // An empty list is kept as an action without groups on reading, although the writer leaves such
  // an action out.
  EXPECT_TRUE(read.at("empty").empty());
  EXPECT_EQ(read.at("ok"), (ActionSequence{{made<ActionStep>([](ActionStep& s) { s.cmd = "gain"; })}}));
  EXPECT_TRUE(decodeActionSequences(json::array()).empty());
}

TEST(ReactionDictionary, Controls) {
  EXPECT_EQ(TlvControl::encodeList({}), json::array());
  const TlvControl bare = made<TlvControl>([](TlvControl& c) { c.id = c.label = "app.custom"; });
  // The second control has no id and is left out of the list.
  EXPECT_EQ(TlvControl::encodeList({bare, TlvControl{}}), json::parse(R"([{"id": "app.custom", "label": "app.custom"}])"));

  // The empty label must be written and come back empty; only a missing label is replaced by the
  // id. The value 0 is written too, while the 1.0 further down is left out as the default.
  const TlvControl full{"sensor.tilt", "", {{"de", "Neigen"}}, "tilt it", "pad", 0, 5, 3, true};
  const json list = TlvControl::encodeList({full});
  EXPECT_EQ(list[0].size(), 9u);
  EXPECT_EQ(TlvControl::decodeList(&list), std::vector<TlvControl>{full});

  // Negative numbers are left out here as well, which leaves just the id and the label.
  const TlvControl negative{"app.x", "x", {}, "", "button", 1.0, -1, -2, false};
  const json negatives = TlvControl::encodeList({negative});
  EXPECT_EQ(negatives, json::parse(R"([{"id": "app.x", "label": "x"}])"));

  // Entries with an empty or missing id are skipped. In "app.b" the 3 among the translations
  // discards all of them, and the kind, the text value and the numeric "once" fall back to their
  // defaults.
  const json file = json::parse(R"([{"id": "app.custom"}, {"id": ""}, {"label": "no id"},
                                    {"id": "app.b", "i18n": {"de": "B", "fr": 3}, "kind": "lever", "value": "2",
                                     "once": 1}, {"id": "app.custom"}])");
  const std::vector<TlvControl> read = TlvControl::decodeList(&file);
  ASSERT_EQ(read.size(), 3u);  // duplicates stay
  EXPECT_EQ(read[0], bare);
  EXPECT_EQ(read[1], made<TlvControl>([](TlvControl& c) { c.id = c.label = "app.b"; }));
  // Writing the control again shows that nothing of the rejected values was kept.
  EXPECT_EQ(TlvControl::encodeList({read[1]}), json::parse(R"([{"id": "app.b", "label": "app.b"}])"));
  EXPECT_EQ(read[2], bare);

  // Unlike rules, a single control object is not taken as a list of one.
  for (const char* odd : {R"({"id": "app.a"})", R"([{"id": "app.a"}, 3])", "7"}) {
    SCOPED_TRACE(odd);
    const json value = json::parse(odd);
    EXPECT_TRUE(TlvControl::decodeList(&value).empty());
  }
  EXPECT_TRUE(TlvControl::decodeList(nullptr).empty());
}

}  // namespace reaction_dictionary_test
