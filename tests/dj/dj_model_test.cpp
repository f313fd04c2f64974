// The DJ model: its 70 MIDI actions with their value kinds, the clamps of its
// operations, the lane gains it shows, its feedback through the scripted MIDI
// backend, and what reaches the deck engine (loads, starts, gains) and what
// does not (tempo, EQ, filter, sync, nudge).
#include "core/player_state.h"
#include "dj/deck_viz.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_model.h"
#include "midi_fixture.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <set>
#include <tuple>

namespace dj_model_test {

namespace {

using json = nlohmann::json;

// The real deck engine, mixer and streamer under the scripted MIDI service of the base fixture.
// Each test builds its own DJModel on them, so the engine outlives the model and keeps what the
// model last sent.
class DJModelTest : public miditest::MidiTest {
 protected:
  void SetUp() override { mixer.setDefaultSpeakers(); }
  void TearDown() override {
    engine.eject(DJSlot::a);
    engine.eject(DJSlot::b);
    streams.stop();
    // The registry and the output volume are global. The viz and mix.master actions change them,
    // so both go back to their defaults here.
    deckVizRegistry = {{"a", {"deck", "16C6D9", true}}, {"b", {"deck", "7D5CFF", true}}};
    talvenSetOutputVolume(1.0f);
  }

  std::string loadAndWait(const QString& package, DJSlot slot) {
    std::optional<std::string> result;
    engine.load(package, slot, [&result](const std::string& key) { result = key; });
    EXPECT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
    // An empty string means success; "timeout" stands for a callback that did not come.
    return result.value_or("timeout");
  }

  // The handler table is shared with other parts of the app, so the prefixes pick out the names
  // that belong to the DJ model.
  static std::set<std::string> djHandlerNames() {
    std::set<std::string> names;
    for (const auto& [name, handler] : TALVENMIDI::handlers())
      if (name.starts_with("deck.") || name.starts_with("mix.") || name.starts_with("group.")) names.insert(name);
    return names;
  }

  // The engine holds pointers to the mixer and the streamer, so they are declared before it and
  // destroyed after it.
  TALVENVoiceMixer mixer;
  TALVENStreamEngine streams{mixer};
  double now = 0;
  // The clock advances by 1 on each read, so time passes between two engine calls without waiting.
  // The start callback is empty, as these tests look at state and not at sound.
  TALVENDJEngine engine{{&mixer, &streams, [] {}, [this] { return now += 1; }}};
};

TEST_F(DJModelTest, RegistersTheSeventyActionsOnceAndRemovesOnlyTheirs) {
  DJModel model(engine, service);
  // The names as the controls list them, built apart from the model's table.
  std::set<std::string> expected = {"mix.xfade", "mix.master"};
  for (const char* slot : {"a", "b"}) {
    const std::string deck = std::string("deck.") + slot + ".";
    for (const char* name : {"play", "cue", "sync", "tempo", "nudge", "gain", "eq.hi", "eq.mid", "eq.lo", "filter",
                             "morph.amt", "viz.pump", "viz.level", "viz.deck", "morph.wide", "morph.tight",
                             "morph.spin", "morph.swirl", "morph.lift", "morph.flat", "morph.dome", "morph.ring",
                             "morph.explode", "morph.collapse", "morph.mirror", "morph.flip", "morph.front",
                             "morph.rear", "morph.scatter", "morph.none"})
      expected.insert(deck + name);
  }
  for (const char* group : {"drums", "bass", "vocal", "atmo"})
    for (const char* part : {".offset", ".width"}) expected.insert(std::string("group.") + group + part);
  // 2 mix actions, 2 decks with 30 names each and 4 groups with 2 each: 2 + 60 + 8 = 70.
  ASSERT_EQ(expected.size(), 70u);

  // A handler that is not the model's; it has to survive the removal below and still receive its
  // value.
  std::vector<float>& other = record("app.x");
  model.registerMidiActions();
  // Registering again must replace the handlers and not add to them: the table holds 70 plus
  // app.x, 71 in all.
  model.registerMidiActions();
  EXPECT_EQ(djHandlerNames(), expected);
  EXPECT_EQ(TALVENMIDI::handlers().size(), 71u);

  DJModel::unregisterMidiActions();
  EXPECT_TRUE(djHandlerNames().empty());
  TALVENMIDI::dispatch("app.x", 0.3f);
  EXPECT_EQ(other, std::vector<float>{0.3f});
}

TEST_F(DJModelTest, MidiActionsReadTheirValuesByKind) {
  struct Case {
    const char* action;
    float value;
    std::function<void(const DJModel&)> check;
  };
  // Buttons act only above 0.5: play ignores 0.5 and toggles at 0.51. Tempo and filter spread 0 to
  // 1 over -1 to 1, so 0.25 gives 2 * 0.25 - 1 = -0.5. EQ, morph amount and crossfade take the
  // value as it is, and a lane width is raised to at least 0.05.
  const std::vector<Case> cases{
      {"deck.a.play", 0.5f, [](const DJModel& m) { EXPECT_FALSE(m.a().playing); }},
      {"deck.a.play", 0.51f, [](const DJModel& m) { EXPECT_TRUE(m.a().playing); }},
      {"deck.b.morph.ring", 0.5f, [](const DJModel& m) { EXPECT_EQ(m.b().morph, "none"); }},
      {"deck.b.morph.ring", 1.0f,
       [](const DJModel& m) {
         EXPECT_EQ(m.b().morph, "ring");
         // Choosing a shape while the amount is 0 also brings the amount to full, or the morph
         // would have no effect.
         EXPECT_EQ(m.b().morphAmt, 1.0f);
       }},
      {"deck.a.viz.pump", 0.2f,
       [](const DJModel& m) {
         // Here the value is a state and not a button press: 0.2 switches the pump off. The
         // registry has to follow the model.
         EXPECT_FALSE(m.a().vizPump);
         EXPECT_FALSE(deckVizRegistry.at("a").pump);
       }},
      {"deck.a.viz.level", 0.9f,
       [](const DJModel& m) {
         EXPECT_EQ(m.a().vizMode, "level");
         EXPECT_EQ(deckVizRegistry.at("a").colorMode, "level");
       }},
      {"deck.b.tempo", 0.0f, [](const DJModel& m) { EXPECT_EQ(m.b().tempo, -1.0f); }},
      {"deck.b.tempo", 1.0f, [](const DJModel& m) { EXPECT_EQ(m.b().tempo, 1.0f); }},
      {"deck.a.filter", 0.5f, [](const DJModel& m) { EXPECT_EQ(m.a().filter, 0.0f); }},
      {"deck.a.filter", 0.25f, [](const DJModel& m) { EXPECT_EQ(m.a().filter, -0.5f); }},
      {"deck.b.eq.lo", 0.2f, [](const DJModel& m) { EXPECT_EQ(m.b().eqLo, 0.2f); }},
      {"deck.a.morph.amt", 0.3f, [](const DJModel& m) { EXPECT_EQ(m.a().morphAmt, 0.3f); }},
      {"mix.xfade", 0.8f, [](const DJModel& m) { EXPECT_EQ(m.xfade(), 0.8f); }},
      {"mix.master", 1.3f,
       [](const DJModel& m) {
         // The model keeps the 1.3 it was given, while the output volume stops at 1. The next case
         // shows that a value within range passes unchanged.
         EXPECT_EQ(m.master(), 1.3f);
         EXPECT_EQ(masterVolume.load(), 1.0f);
       }},
      {"mix.master", 0.6f, [](const DJModel&) { EXPECT_EQ(masterVolume.load(), 0.6f); }},
      {"group.bass.width", 0.01f, [](const DJModel& m) { EXPECT_EQ(m.lanes()[1].width, 0.05f); }},
      {"group.vocal.offset", 0.7f,
       [](const DJModel& m) {
         // Setting one part of a lane leaves the other at its default, here the width of 0.3.
         EXPECT_EQ(m.lanes()[2].offset, 0.7f);
         EXPECT_EQ(m.lanes()[2].width, 0.3f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.value));
    // A new model for each case, so no case depends on the one before. Its registration replaces
    // the handlers of the model destroyed at the end of the previous round.
    DJModel model(engine, service);
    model.registerMidiActions();
    TALVENMIDI::dispatch(c.action, c.value);
    c.check(model);
  }
  // A handler whose model is gone does nothing.
  {
    // The model dies at the end of this block while its handlers stay in the table, so they have
    // to notice that it is gone.
    DJModel gone(engine, service);
    gone.registerMidiActions();
  }
  TALVENMIDI::dispatch("mix.xfade", 0.2f);
  // The 0.8 comes from the mix.xfade case above, since all cases share this engine. A handler that
  // still acted would have left 0.2.
  EXPECT_EQ(engine.lastXfade, 0.8f);
}

TEST_F(DJModelTest, OperationsClampStoreAndCallBack) {
  DJModel model(engine, service);
  std::vector<std::tuple<DJSlot, std::string, float>> params;
  model.onParam = [&params](DJSlot slot, const std::string& name, float v) {
    params.emplace_back(slot, name, v);
  };
  model.setParam(DJSlot::a, "tempo", 3.0f);
  EXPECT_EQ(model.a().tempo, 1.0f);
  // Nudge is not stored, so the whole deck is compared, yet its callback still fires.
  const DJDeck before = model.b();
  model.setParam(DJSlot::b, "nudge", 0.4f);
  EXPECT_EQ(model.b(), before);
  // onParam passes the value as it was given: 3.0 for tempo, although the model stored 1.0.
  EXPECT_EQ(params, (decltype(params){{DJSlot::a, "tempo", 3.0f}, {DJSlot::b, "nudge", 0.4f}}));

  std::vector<std::tuple<DJSlot, std::string, float>> morphs;
  model.onMorph = [&morphs](DJSlot slot, const std::string& shape, float amount) {
    morphs.emplace_back(slot, shape, amount);
  };
  model.setMorph(DJSlot::a, "spin");
  model.setParam(DJSlot::a, "morphAmt", 0.4f);
  // Choosing the shape again keeps an amount that is already set: 0.4 stays and does not jump back
  // to 1.
  model.setMorph(DJSlot::a, "spin");
  EXPECT_EQ(model.a().morphAmt, 0.4f);
  model.setMorph(DJSlot::b, "none");
  EXPECT_EQ(model.b().morph, "none");
  // Three calls for three setMorph calls; changing the amount through setParam does not report a
  // morph. "none" is reported with an amount of 0.
  EXPECT_EQ(morphs,
            (decltype(morphs){{DJSlot::a, "spin", 1.0f}, {DJSlot::a, "spin", 0.4f}, {DJSlot::b, "none", 0.0f}}));

  int laneCalls = 0;
  model.onLane = [&](const std::string& id, float offset, float width) {
    ++laneCalls;
    // Unlike onParam, onLane gets the values as stored: the offset that was left out is filled in
    // with the lane's 0.5, and the width 0.01 arrives as 0.05.
    EXPECT_EQ(std::tie(id, offset, width), std::make_tuple(std::string("bass"), 0.5f, 0.05f));
  };
  const DJGroupLanes lanes = model.lanes();
  // An unknown lane id is ignored without a callback.
  model.setLane("keys", 0.2f, 0.2f);
  EXPECT_EQ(model.lanes(), lanes);
  EXPECT_EQ(laneCalls, 0);
  model.setLane("bass", std::nullopt, 0.01f);
  EXPECT_EQ(laneCalls, 1);

  std::vector<float> fades;
  model.onXfade = [&fades](float v) { fades.push_back(v); };
  // Out-of-range positions are clamped to 0 and 1 before they reach the model, the engine and the
  // callback, so all three agree.
  model.setXfade(-0.2f);
  EXPECT_EQ(model.xfade(), 0.0f);
  EXPECT_EQ(engine.lastXfade, 0.0f);
  model.setXfade(1.7f);
  EXPECT_EQ(model.xfade(), 1.0f);
  EXPECT_EQ(fades, (std::vector<float>{0.0f, 1.0f}));
  // A crossfade move hands the engine the lanes along with the position.
  EXPECT_EQ(engine.lastLanes, model.lanes());

  // No deck in the slot: nothing changes and nothing is mixed.
  engine.lastLanes.clear();
  const DJDeck a = model.a();
  model.refreshDeck(DJSlot::a);
  EXPECT_EQ(model.a(), a);
  // The list was emptied just above, so a mix started by the refresh would have filled it again.
  EXPECT_TRUE(engine.lastLanes.empty());
}

TEST_F(DJModelTest, LaneGainsFollowCurveLaneAndKills) {
  // At the centre of the power curve each side has about 0.707; the squares add up to 1, which
  // keeps the summed power level.
  const float half = std::sqrt(0.5f);
  struct Case {
    const char* curve;
    float xfade;
    const char* lane;
    float a, b;
  };
  // The model's lanes: offset 0.5, width 0.3.
  DJModel model(engine, service);
  // A lane fades over offset ± width / 2, here 0.35 to 0.65. At or beyond those edges one deck has
  // the full gain and the other none. Curve names are case-sensitive, and an unknown one such as
  // "CUT" falls back to power; an unknown lane gives 0 for both decks.
  for (const Case& c : std::vector<Case>{{"power", 0.5f, "drums", half, half},
                                         {"power", 0.35f, "drums", 1, 0},
                                         {"power", 0.2f, "drums", 1, 0},
                                         {"power", 0.65f, "drums", 0, 1},
                                         {"linear", 0.5f, "drums", 0.5f, 0.5f},
                                         {"cut", 0.3f, "drums", 1, 0},
                                         {"CUT", 0.5f, "drums", half, half},
                                         {"power", 0.5f, "keys", 0, 0}}) {
    SCOPED_TRACE(std::string(c.curve) + " " + std::to_string(c.xfade) + " " + c.lane);
    model.setCurve(c.curve);
    model.setXfade(c.xfade);
    EXPECT_NEAR(model.laneGain(c.lane, DJSlot::a), c.a, 1e-4);
    EXPECT_NEAR(model.laneGain(c.lane, DJSlot::b), c.b, 1e-4);
  }
  // Kills and a width of 0 (taken as 0.02: a switch at the offset), which no
  // control of the model sets, through the law the model reads.
  const DJGroupLanes lanes = {{"drums", 0.5f, 0.3f, false, true}, {"wall", 0.5f, 0.0f, false, false},
                              {"drums", 0.5f, 0.3f, true, false}};
  struct LawCase {
    float xfade;
    const char* lane;
    DJSlot slot;
    float gain;
  };
  // The first lane with a matching id counts: "drums" appears twice, and the results follow the
  // first entry, which kills b and leaves a at its normal gain. The wall's width of 0.02 spans
  // 0.49 to 0.51, so 0.489 and 0.511 lie just outside on either side.
  for (const LawCase& c : std::vector<LawCase>{{0.5f, "drums", DJSlot::b, 0},
                                               {0.5f, "drums", DJSlot::a, half},
                                               {0.489f, "wall", DJSlot::a, 1},
                                               {0.489f, "wall", DJSlot::b, 0},
                                               {0.511f, "wall", DJSlot::a, 0},
                                               {0.511f, "wall", DJSlot::b, 1}}) {
    SCOPED_TRACE(std::string(c.lane) + " " + djSlotText(c.slot) + " " + std::to_string(c.xfade));
    EXPECT_NEAR(djLaneGain(lanes, "power", c.xfade, c.lane, c.slot), c.gain, 1e-4);
  }
}

TEST_F(DJModelTest, PlayTogglesTheDeckAndSendsItsFeedback) {
  // The mapping below asks for "lights" and has to find this port despite the capital letter.
  destinations = {"Desk Lights:in"};
  const json out = {{"dir", "out"}, {"type", "note"}, {"on", 100}, {"off", 0}};
  // Both rows share the velocities 100 for on and 0 for off and differ only in note and action, so
  // the note number tells which deck sent the feedback.
  json a = out, b = out;
  a.update({{"num", 36}, {"action", "deck.a.playing"}});
  b.update({{"num", 37}, {"action", "deck.b.playing"}});
  startWith({{"lights.json", QByteArray::fromStdString(
                                 json{{"id", "lights"}, {"match", "lights"}, {"rows", json::array({a, b})}}.dump())}});
  DJModel model(engine, service);
  std::vector<std::pair<DJSlot, std::string>> calls;
  model.onTransport = [&calls](DJSlot slot, const std::string& action) { calls.emplace_back(slot, action); };
  model.transport(DJSlot::b, "play");
  EXPECT_TRUE(model.b().playing);
  EXPECT_FALSE(model.a().playing);
  // Cue reaches the callback but changes no playing state, so it must not send anything.
  model.transport(DJSlot::a, "cue");
  model.transport(DJSlot::b, "play");
  EXPECT_FALSE(model.b().playing);
  EXPECT_EQ(calls, (decltype(calls){{DJSlot::b, "play"}, {DJSlot::a, "cue"}, {DJSlot::b, "play"}}));
  // Only the two toggles of deck b send: one message for the start and one for the stop.
  ASSERT_EQ(backend->sent.size(), 2u);
  EXPECT_EQ(backend->sent[0].bytes, (std::vector<uint8_t>{0x90, 37, 100}));
  // Off is a note-on (0x90) with velocity 0, which MIDI treats as a note-off.
  EXPECT_EQ(backend->sent[1].bytes, (std::vector<uint8_t>{0x90, 37, 0}));
}

TEST_F(DJModelTest, TheEngineGetsLoadsStartsAndGainsButNoDisplayOnlyControls) {
  const QString package = djtest::makePackage("Night Set.tlv", {{"k", "kick"}, {"p", "Pad", std::nullopt, 2}});
  ASSERT_EQ(loadAndWait(package, DJSlot::a), "");
  // The deck is loaded before the model exists, so the model learns of it only through
  // refreshDeck.
  DJModel model(engine, service);
  model.bindEngine(engine);
  model.registerMidiActions();
  model.transport(DJSlot::a, "play");  // before the refresh: the refresh shows the deck stopped
  model.refreshDeck(DJSlot::a);
  EXPECT_EQ(model.a().title, "Night Set");
  EXPECT_EQ(model.a().dur, engine.decks.at(DJSlot::a).duration);
  EXPECT_EQ(model.a().objects, 3);  // kick, pad and pad's right channel
  EXPECT_EQ(model.a().format, "TLV");
  EXPECT_FALSE(model.a().playing);
  // A refresh of a loaded slot does hand the lanes to the engine, unlike one of an empty slot.
  EXPECT_EQ(engine.lastLanes, model.lanes());

  // Gain and position of each mixer object in the order of the deck's keys, which stays the same
  // while the deck is loaded, so two results can be compared entry by entry.
  const auto objectState = [this] {
    std::vector<std::array<float, 4>> state;
    for (const std::string& key : engine.decks.at(DJSlot::a).deck->keys) {
      const auto& o = mixer.object(mixer.objectSlots().at(key));
      state.push_back({o.gain, o.x, o.y, o.z});
    }
    return state;
  };
  TALVENMIDI::dispatch("deck.a.play", 1.0f);
  EXPECT_TRUE(engine.isPlaying(DJSlot::a));
  const auto playing = objectState();
  // The deck has to be audible first; comparing gains of 0 would not show whether a control
  // changes them.
  EXPECT_GT(playing[0][0], 0.0f);
  for (const auto& [action, value] : std::vector<std::pair<const char*, float>>{{"deck.a.tempo", 1.0f},
                                                                                {"deck.a.eq.hi", 0.0f},
                                                                                {"deck.a.eq.mid", 0.0f},
                                                                                {"deck.a.eq.lo", 0.0f},
                                                                                {"deck.a.filter", 0.0f},
                                                                                {"deck.a.sync", 1.0f},
                                                                                {"deck.a.cue", 1.0f},
                                                                                {"deck.a.nudge", 0.9f}}) {
    SCOPED_TRACE(action);
    TALVENMIDI::dispatch(action, value);
    // The tick gives the engine the chance to apply a pending change before the states are
    // compared, and they must match exactly.
    engine.mixTick();
    EXPECT_EQ(objectState(), playing);
    EXPECT_TRUE(engine.isPlaying(DJSlot::a));
  }
  TALVENMIDI::dispatch("deck.a.gain", 0.4f);
  EXPECT_EQ(engine.decks.at(DJSlot::a).userGain, 0.4f);
  // The gain before was taken at the default user gain of 0.8, so 0.4 has to halve it: 0.4 / 0.8 =
  // 0.5.
  EXPECT_NEAR(objectState()[0][0], playing[0][0] * 0.4f / 0.8f, 1e-6);
  // The same action with the same value now stops the deck, and its object falls silent in the
  // mixer.
  TALVENMIDI::dispatch("deck.a.play", 1.0f);
  EXPECT_FALSE(engine.isPlaying(DJSlot::a));
  EXPECT_EQ(objectState()[0][0], 0.0f);
}

}  // namespace

}  // namespace dj_model_test
