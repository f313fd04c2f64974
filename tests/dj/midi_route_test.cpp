// The MIDI service on the scripted backend: received bytes through the
// decoder and the map rows to the handlers, learn mode, start and rescan, and
// the feedback bytes sent to controllers.
#include "dj/midi_messages.h"
#include "midi_fixture.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace midi_route_test {

namespace {

using json = nlohmann::json;
using miditest::MidiTest;
using Bytes = std::vector<std::vector<uint8_t>>;

// Drives the MIDI service in both directions with no hardware. For input, a test writes map files
// through startWith, hooks an action, delivers bytes or words, and compares the floats that reach
// the handler. For output it calls sendFeedback and reads the bytes the scripted backend kept. Two
// tests skip the service and check the conversions between bytes, rows and 32-bit words directly.
// The map text is built from JSON values, which lets the tables state a row as data.
QByteArray mapFile(const std::string& id, const std::string& match, const json& rows) {
  return QByteArray::fromStdString(json{{"id", id}, {"match", match}, {"rows", rows}}.dump());
}

// One float is expected per dispatch, in order, so an empty list means that the messages must not
// reach the action at all.
struct RouteCase {
  const char* name;
  json row;  // the one row of the map, acting on "t"
  Bytes messages;
  std::vector<float> expected;
};

class MidiRoute : public MidiTest {};

TEST_F(MidiRoute, RowsTurnMessagesIntoActionValuesByMode) {
  // One step up from 0.5, where a relative row starts: data byte 1 adds 1/127 and data byte 127
  // takes the same amount off again.
  const float up = 0.5f + 1.0f / 127.0f;
  // How the less obvious values come about: in rel64, 64 is no step and 0 is 64 steps down, so 0.5
  // - 64/127 falls just below zero and is clamped to 0. Pitch bend sends its low seven bits first,
  // so 0x00, 0x40 is 64 × 128 = 8192 of 16383. A cc row in pb mode divides its 127 by that same
  // 16383. Scale comes before offset: 1 × 2 - 0.5 = 1.5, which also shows that the result is not
  // clamped to 1.
  const std::vector<RouteCase> cases{
      {"rel up then back", {{"type", "cc"}, {"num", 10}, {"mode", "rel"}}, {{0xB0, 10, 1}, {0xB0, 10, 127}},
       {up, 0.5f}},
      {"rel64 centre holds, 0 clamps", {{"num", 10}, {"mode", "rel64"}}, {{0xB0, 10, 64}, {0xB0, 10, 0}}, {0.5f, 0.0f}},
      {"pitch bend centre", {{"type", "pb"}}, {{0xE0, 0x00, 0x40}}, {8192.0f / 16383.0f}},
      {"pitch bend by mode on a cc row", {{"num", 10}, {"mode", "pb"}}, {{0xB0, 10, 127}}, {127.0f / 16383.0f}},
      {"toggle: note-offs dispatch nothing", {{"type", "note"}, {"num", 36}, {"mode", "toggle"}},
       {{0x90, 36, 100}, {0x80, 36, 64}, {0x90, 36, 100}, {0x90, 36, 0}, {0x90, 36, 100}}, {1.0f, 0.0f, 1.0f}},
      {"abs note: velocity, then 0 at note off", {{"type", "note"}, {"num", 36}}, {{0x90, 36, 100}, {0x80, 36, 90}},
       {100.0f / 127.0f, 0.0f}},
      {"scale and offset", {{"type", "note"}, {"num", 36}, {"scale", 2}, {"offset", -0.5}}, {{0x90, 36, 127}},
       {1.5f}},
      {"trig: one per press", {{"type", "note"}, {"num", 36}, {"mode", "trig"}},
       {{0x90, 36, 127}, {0x80, 36, 0}, {0x90, 36, 127}, {0x90, 36, 0}}, {1.0f, 1.0f}},
      {"ch 0 on every channel", {{"ch", 0}, {"num", 10}}, {{0xB0, 10, 127}, {0xB4, 10, 127}, {0xBF, 10, 127}},
       {1.0f, 1.0f, 1.0f}},
      {"ch 3 ignores 4", {{"ch", 3}, {"num", 10}}, {{0xB2, 10, 127}, {0xB3, 10, 127}}, {1.0f}},
      {"type, number and dir must match", {{"num", 10}, {"type", "CC"}}, {{0xB0, 10, 127}}, {}},
      {"an out row never acts on input", {{"num", 10}, {"dir", "out"}}, {{0xB0, 10, 127}}, {}},
      {"other number", {{"num", 11}}, {{0xB0, 10, 127}}, {}},
      {"aftertouch and program change dropped", {{"num", 10}},
       {{0xA0, 10, 127}, {0xD0, 10}, {0xC0, 10}, {0xF0, 10, 0xF7}, {0xF8}}, {}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    json row = c.row;
    row["action"] = "t";
    // A fresh id per case: row state is never cleared.
    startWith({{"case.json", mapFile(c.name, "", json::array({row}))}});
    // A reference, so it sees the values delivered below. All cases act on "t", hence the clearing
    // of whatever an earlier case left there.
    std::vector<float>& got = record("t");
    got.clear();
    deliver(c.messages);
    // Fatal on purpose: the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << i;
  }
}

// From 0.5, 63 steps of 1/127 give 0.99606, still short of the end. The 64th would give 1.0039 and
// is clamped to exactly 1. The 65th changes nothing but is dispatched all the same.
TEST_F(MidiRoute, RelativeSteps) {
  startWith({{"enc.json", mapFile("enc", "", json::array({{{"num", 10}, {"mode", "rel"}, {"action", "t"}}}))}});
  std::vector<float>& got = record("t");
  deliver(Bytes(65, {0xB0, 10, 1}));
  ASSERT_EQ(got.size(), 65u);
  EXPECT_NEAR(got[62], 0.99606f, 1e-5f);
  EXPECT_LT(got[62], 1.0f);
  EXPECT_EQ(got[63], 1.0f);
  EXPECT_EQ(got[64], 1.0f);
}

// Input goes through every map, whatever its match says: "two" names no listed device and still
// acts. Toggle state belongs to the map id and the action rather than to the file, so a single
// note-on flips the shared state once for each of the two files.
TEST_F(MidiRoute, EveryMapActsAndRowsOfOneActionShareState) {
  const json toggle = {{"type", "note"}, {"num", 36}, {"mode", "toggle"}, {"action", "t"}};
  const json plain = {{"type", "note"}, {"num", 36}, {"action", "u"}};
  startWith({{"one.json", mapFile("one", "", json::array({plain}))},
             {"two.json", mapFile("two", "nothing listed", json::array({plain}))},
             // Two files with one id: the toggle state is theirs together.
             {"same1.json", mapFile("same", "", json::array({toggle}))},
             {"same2.json", mapFile("same", "", json::array({toggle}))},
             // A row without an action moves its own state and dispatches nothing.
             {"silent.json", mapFile("silent", "", json::array({{{"type", "note"}, {"num", 36}, {"mode", "toggle"}}}))}});
  std::vector<float>& both = record("u");
  std::vector<float>& shared = record("t");
  deliver({{0x90, 36, 127}});
  EXPECT_EQ(both, (std::vector<float>{1.0f, 1.0f}));
  // The first file's row turns the toggle on and the second one's turns it off again. Separate
  // states would have given 1 twice.
  const std::vector<float> flippedTwice{1.0f, 0.0f};
  EXPECT_EQ(shared, flippedTwice);
}

// Monitor and learn texts read type/channel/number with channels counted from 1, so status 0x90 is
// channel 1 and 0xE1 is channel 2. Pitch bend has no number and shows 0; its two 0x7F bytes make
// 127 + 127 × 128 = 16383.
TEST_F(MidiRoute, TheMonitorShowsAMessageBeforeItsHandlerRunsAndLearnTakesOne) {
  startWith({{"keys.json", mapFile("keys", "", json::array({{{"type", "note"}, {"num", 36}, {"action", "t"}}}))}});
  QString monitorAtHandler;
  // Set directly instead of through record, because the test needs the monitor's text at the
  // moment of dispatch, not the value.
  TALVENMIDI::handlers()["t"] = [&](float) { monitorAtHandler = service.monitor(); };
  service.setLearning(true);
  deliver({{0x90, 36, 100}});
  EXPECT_EQ(service.learned(), "note/1/36");
  EXPECT_FALSE(service.learning());
  EXPECT_EQ(service.monitor(), "note/1/36 = 100");
  EXPECT_EQ(monitorAtHandler, "note/1/36 = 100");
  // Learn ended with that message: the next one only updates the monitor.
  deliver({{0xE1, 0x7F, 0x7F}});
  EXPECT_EQ(service.monitor(), "pb/2/0 = 16383");
  EXPECT_EQ(service.learned(), "note/1/36");
}

// The rows listen on every channel, so a word read by mistake shows up as an extra value whatever
// channel it seems to carry.
TEST_F(MidiRoute, DecoderStepsOverOtherMessageTypesByTheirWordCounts) {
  startWith({{"any.json", mapFile("any", "",
                                  json::array({{{"type", "note"}, {"ch", 0}, {"num", 36}, {"action", "t"}},
                                               {{"type", "note"}, {"ch", 0}, {"num", 60}, {"action", "u"}},
                                               {{"ch", 0}, {"num", 10}, {"action", "v"}}}))}});
  std::vector<float>& notes = record("t");
  std::vector<float>& offs = record("u");
  std::vector<float>& late = record("v");
  // Words that would decode as note-ons of note 36 on channels 2…6 were they read alone.
  const uint32_t noteOn = 0x20902464;
  // The top four bits of a word give its message type, and with it the number of words to step
  // over. Or-ing 0x10000 into the note-on changes only the channel nibble: 0x20912464 is channel
  // 2. If a length were counted wrong, one of these payload words would be taken for a message and
  // "t" would get more than the one value from the real note-on, 0x64 = 100.
  std::vector<uint32_t> packet{
      0x40000000, noteOn | 0x10000,                                      // type 4: two words
      0x30000000, noteOn | 0x20000,                                      // type 3: two words
      0x50000000, noteOn | 0x30000, noteOn | 0x40000, noteOn | 0x50000,  // type 5: four words
      0x10F80000,                                                        // type 1: one word
      noteOn,                                                            // note on, channel 1
      0x22803C40,                                                        // group 2 note off: group ignored
      0x20A02464, 0x20C02400, 0x20D06400,                                // aftertouch, program change
  };
  // Only the first 64 words of a packet are read.
  packet.resize(64, 0x00000000);
  // The 65th word, controller 10 at 127, would reach "v" if it were read. The zero words before it
  // are type 0, one word each.
  packet.push_back(0x20B00A7F);
  service.receive(packet.data(), packet.size());
  miditest::settle();
  EXPECT_EQ(notes, (std::vector<float>{100.0f / 127.0f}));
  EXPECT_EQ(offs, (std::vector<float>{0.0f}));
  EXPECT_TRUE(late.empty());
  // The note-off of note 60 (0x3C) is the last message to show. Its release velocity 0x40 counts
  // as 0, and the aftertouch and program change behind it leave the monitor alone.
  EXPECT_EQ(service.monitor(), "note/1/60 = 0");
}

// The word is 0x20, the status byte and two data bytes, so 90 24 64 becomes 0x20902464. Program
// change has one data byte and is filled up with zero; it passes here and is dropped only by the
// decoder. Aftertouch is dropped already at this step, as are a message cut short and data bytes
// without a status.
TEST(MidiBytes, ChannelMessagesBecomeType2WordsAndTheRestIsDropped) {
  const std::vector<std::pair<std::vector<uint8_t>, std::optional<uint32_t>>> cases{
      {{0x90, 0x24, 0x64}, 0x20902464}, {{0x8F, 0x24, 0x10}, 0x208F2410}, {{0xB3, 0x07, 0x40}, 0x20B30740},
      {{0xE0, 0x00, 0x40}, 0x20E00040}, {{0xC0, 0x05}, 0x20C00500},      {{0xA0, 0x24, 0x10}, std::nullopt},
      {{0xD0, 0x10}, std::nullopt},     {{0xF0, 0x7E, 0xF7}, std::nullopt}, {{0xF8}, std::nullopt},
      {{0x90, 0x24}, std::nullopt},     {{0x24, 0x64}, std::nullopt},
  };
  for (const auto& [bytes, word] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(umpWordFromMidiBytes(bytes.data(), bytes.size()), word);
  }
}

// After a refused open the service is not running, and rescan and sendFeedback must then be
// harmless calls. The next start makes a second backend, which is why backendsMade is 2, and the
// start after that finds the service running and opens nothing.
TEST_F(MidiRoute, StartOpensOnceAndRetriesAfterAFailure) {
  refusedOpens = 1;
  service.start();
  EXPECT_FALSE(service.running());
  service.rescan();  // nothing to rescan while not running
  service.sendFeedback("x", 1.0f);
  service.start();
  EXPECT_TRUE(service.running());
  service.start();
  EXPECT_EQ(backendsMade, 2);
  EXPECT_EQ(backend->opens, 1);
}

// A map binds when its match occurs in the source's name, in any case: "pad:ONE" finds "Pad:One".
// An empty match binds nothing, not even the source with the empty name, which is listed and
// joined but has no entry in bound().
TEST_F(MidiRoute, RescanJoinsEverySourceAndBindsTheMapWhoseMatchItsNameContains) {
  sources = {"Pad:One", "Knobs Two", ""};
  startWith({{"empty.json", mapFile("empty", "", json::array())},
             {"pad.json", mapFile("pad", "pad:ONE", json::array())},
             {"knobs.json", mapFile("knobs", "Knobs", json::array())}});
  EXPECT_EQ(service.sources(), (QStringList{"Pad:One", "Knobs Two", ""}));
  EXPECT_EQ(backend->joined, (std::vector<std::string>{"Pad:One", "Knobs Two", ""}));
  EXPECT_EQ(service.bound(), (MidiBindings{{"Pad:One", "pad"}, {"Knobs Two", "knobs"}}));
  EXPECT_FALSE(service.mapForDevice("Drums"));

  // A port coming queues a rescan on the main thread.
  backend->listedSources.push_back("KNOBS two (2)");
  backend->portsChanged();
  // Still three: the callback has only queued the rescan, and settle lets it run.
  EXPECT_EQ(service.sources().size(), 3);
  miditest::settle();
  EXPECT_EQ(service.sources().size(), 4);
  EXPECT_EQ(service.bound().value("KNOBS two (2)"), "knobs");
}

// Only one destination may receive anything. The match "LIGHTS" finds "Desk Lights:in" in any
// case. Three more rows name deck.a.playing and must stay silent: one without dir out, one in a
// map with an empty match, and one whose match names no destination.
TEST_F(MidiRoute, FeedbackSendsEachOutRowToTheDestinationItsMatchNames) {
  destinations = {"Other", "Desk Lights:in"};
  const json out = {{"dir", "out"}};
  // Takes the fields by value and marks the copy as an out row. The last row of fx.json goes
  // without it on purpose.
  auto row = [&](json fields) {
    fields.update(out);
    return fields;
  };
  startWith({{"fx.json", mapFile("fx", "LIGHTS",
                                 json::array({row({{"type", "note"}, {"num", 36}, {"action", "deck.a.playing"},
                                                   {"on", 100}, {"off", 5}}),
                                              row({{"ch", 2}, {"num", 7}, {"action", "level"}}),
                                              row({{"ch", 0}, {"num", 8}, {"mode", "toggle"}, {"action", "lamp"}}),
                                              row({{"ch", 17}, {"num", 200}, {"action", "wide"}}),
                                              {{"type", "note"}, {"num", 40}, {"action", "deck.a.playing"}}}))},
             {"nomatch.json", mapFile("nomatch", "", json::array({row({{"action", "deck.a.playing"}})}))},
             {"absent.json", mapFile("absent", "nowhere", json::array({row({{"action", "deck.a.playing"}})}))}});
  struct Case {
    const char* action;
    float value;
    std::vector<uint8_t> bytes;  // empty: nothing sent
  };
  // Note and toggle rows send on or off, and on needs more than 0.5: exactly 0.5 sends 5, the off
  // value. Other rows scale to 127 and cut the fraction, so 0.999 gives 126 and 0.5 gives 63;
  // values outside 0 to 1 are clamped and NaN counts as 0. Channel 2 is status nibble 1, channel 0
  // goes out on the first channel, and 17 is held at the sixteenth. Number 200 keeps its low seven
  // bits, 72.
  const std::vector<Case> cases{
      {"deck.a.playing", 1.0f, {0x90, 36, 100}},
      {"deck.a.playing", 0.5f, {0x90, 36, 5}},
      {"level", 1.0f, {0xB1, 7, 127}},
      {"level", 0.999f, {0xB1, 7, 126}},
      {"level", -0.2f, {0xB1, 7, 0}},
      {"level", 2.0f, {0xB1, 7, 127}},
      {"level", std::nanf(""), {0xB1, 7, 0}},
      {"lamp", 0.7f, {0xB0, 8, 127}},
      {"lamp", 0.2f, {0xB0, 8, 0}},
      {"wide", 0.5f, {0xBF, 200 & 0x7F, 63}},
      {"", 1.0f, {}},
      {"unknown", 1.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.value));
    // Emptied for each case, so the count below covers this call alone.
    backend->sent.clear();
    service.sendFeedback(c.action, c.value);
    if (c.bytes.empty()) {
      EXPECT_TRUE(backend->sent.empty());
      continue;
    }
    ASSERT_EQ(backend->sent.size(), 1u);
    EXPECT_EQ(backend->sent[0].destination, "Desk Lights:in");
    EXPECT_EQ(backend->sent[0].bytes, c.bytes);
  }
}

// Numbers and on/off values are handled differently when out of range. A number is clamped or
// masked into seven bits, and 255 and -1 both end as 0x7F. On and off keep their low seven bits:
// 200 becomes 0x48, 128 becomes 0 and -1 becomes 0x7F. Channels are held to 1 through 16, so -4
// goes out on the first. A trig row on a controller sends on or off like a toggle.
TEST(MidiFeedbackWord, FollowsTheMidi1ChannelVoiceLayout) {
  const auto row = [](const json& fields) { return TLVMidiRow::decode(fields); };
  const std::vector<std::tuple<TLVMidiRow, float, uint32_t>> cases{
      {row({{"type", "note"}, {"ch", 10}, {"num", 60}, {"on", 200}}), 1.0f, 0x20993C48},
      {row({{"num", 255}}), 1.0f, 0x20B07F7F},
      {row({{"type", "pb"}, {"ch", 16}}), 0.5f, 0x20BF003F},
      {row({{"ch", 0}, {"num", 1}, {"mode", "trig"}, {"off", -1}}), 0.0f, 0x20B0017F},
      {row({{"ch", -4}, {"num", -1}, {"mode", "toggle"}, {"on", 128}}), 1.0f, 0x20B07F00},
  };
  for (const auto& [r, value, expected] : cases) {
    const uint32_t word = midiFeedbackWord(r, value);
    SCOPED_TRACE(testing::Message() << std::hex << expected);
    EXPECT_EQ(word, expected);
    EXPECT_EQ(word >> 28, 2u);              // MIDI 1.0 channel voice
    EXPECT_EQ((word >> 24) & 0xF, 0u);      // group 0
    EXPECT_EQ(word & 0x8080u, 0u);          // both data bytes 7-bit
    // Feedback uses just two kinds of message. A note that goes dark is still a note-on, carrying
    // the off value, and the pb row is sent as a control change.
    const uint32_t status = (word >> 20) & 0xF;
    EXPECT_TRUE(status == 0x9 || status == 0xB);
  }
}

}  // namespace

}  // namespace midi_route_test
