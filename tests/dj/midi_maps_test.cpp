// MIDI map files: the default of each key, what makes a file or its rows
// unusable, and the maps folder with its ready-made maps.
#include "midi_fixture.h"

#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace midi_maps_test {

namespace {

using json = nlohmann::json;

// Checks map decoding from the inside out: a single row object, then the text of a whole file
// through TALVENMIDI::loadMap, then the folder that service.loadMaps() reads. The first two tests
// walk tables of JSON and expected values. The folder tests use the fixture's service: they lay
// out files with miditest::writeMaps, load, and look at what service.maps() holds, so the files
// have to be in place before each load.
TEST(MidiMapRow, EachKeyFallsBackToItsOwnDefault) {
  const TLVMidiRow defaults;
  // Copies the defaults and changes one thing, so a case names only the key it is about and
  // follows any change of the other defaults.
  auto with = [&](auto set) {
    TLVMidiRow row = defaults;
    set(row);
    return row;
  };
  const std::vector<std::pair<json, TLVMidiRow>> cases{
      {{{"action", "deck.a.play"}}, with([](TLVMidiRow& r) { r.action = "deck.a.play"; })},
      {{{"type", "note"}, {"ch", 0}, {"num", 36}, {"mode", "toggle"}, {"dir", "out"}, {"on", 100}, {"off", 3},
        {"scale", 2.5}, {"offset", -1}},
       TLVMidiRow{"note", 0, 36, "toggle", "", 2.5f, -1.0f, "out", 100, 3}},
      // A value of the wrong JSON type is that key's default; the others stand.
      {{{"ch", "2"}, {"num", 7}}, with([](TLVMidiRow& r) { r.num = 7; })},
      {{{"ch", 1.5}, {"num", "7"}, {"mode", 3}}, defaults},
      {{{"ch", 2.0}, {"type", json::array()}, {"scale", "2"}}, with([](TLVMidiRow& r) { r.ch = 2; })},
      {{{"on", true}, {"dir", nullptr}, {"offset", 1e300}, {"extra", 1}}, defaults},
  };
  for (const auto& [object, expected] : cases) {
    SCOPED_TRACE(object.dump());
    EXPECT_EQ(TLVMidiRow::decode(object), expected);
  }
}

// The second argument of loadMap, "pad", fills in for both a missing id and a missing device.
// Damage inside an object costs only its part: one row that is no object, or rows that are no
// array, leaves the map with no rows at all. Text that is no JSON object gives no map.
TEST(MidiMapFile, MapKeysAndUnusableFiles) {
  struct Case {
    const char* text;
    std::optional<TLVMidiMap> expected;
  };
  const TLVMidiRow cc;
  const std::vector<Case> cases{
      {R"({"rows": [{"action": "x"}]})", TLVMidiMap{"pad", "pad", "", {[] {
                                                     TLVMidiRow r;
                                                     r.action = "x";
                                                     return r;
                                                   }()}}},
      {R"({"id": "k", "device": "Knobs", "match": "Kn", "rows": [{}, {}]})", TLVMidiMap{"k", "Knobs", "Kn", {cc, cc}}},
      {R"({"id": 1, "device": ["x"], "match": 2})", TLVMidiMap{"pad", "pad", "", {}}},
      {R"({"id": "k", "rows": [{}, 3, {}]})", TLVMidiMap{"k", "pad", "", {}}},
      {R"({"id": "k", "rows": {"type": "cc"}})", TLVMidiMap{"k", "pad", "", {}}},
      {R"([{"id": "k"}])", std::nullopt},
      {"", std::nullopt},
      {R"({"id": "k",)", std::nullopt},
      {"\"text\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TALVENMIDI::loadMap(c.text, "pad"), c.expected);
  }
}

class MidiMapsFolder : public miditest::MidiTest {
 protected:
  // Sorted, so that the tests do not depend on the order in which the service holds its maps.
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const TLVMidiMap& map : service.maps()) out.push_back(map.id);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(MidiMapsFolder, EveryJsonFileInAnyCaseIsReadAndTheRestSkipped) {
  miditest::writeMaps({{"Upper.JSON", R"({"rows": []})"},
                       {"lower.json", R"({"id": "low"})"},
                       {"notes.txt", R"({"id": "txt"})"},
                       {".hidden.json", R"({"id": "hidden"})"},
                       {"array.json", "[1, 2]"},
                       {"empty.json", ""},
                       {"broken.json", "{\"id\": "}});
  // A directory whose name ends in .json must not turn up as a map.
  QDir(TALVENMIDI::mapsFolder()).mkpath("folder.json");
  service.loadMaps();
  // Upper.JSON has no id and is named after its file, while low and hidden come from the id key.
  // generic_two_deck was not written by the test; loading added it.
  EXPECT_EQ(ids(), (std::vector<std::string>{"Upper", "generic_two_deck", "hidden", "low"}));
  QDir(TALVENMIDI::mapsFolder()).rmdir("folder.json");
}

TEST_F(MidiMapsFolder, AReadyMadeMapComesBackWhenDeletedAndKeepsAnEdit) {
  miditest::writeMaps({});
  const QString path = TALVENMIDI::mapsFolder() + "/generic_two_deck.json";
  service.loadMaps();
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_TRUE(QFileInfo(path).isWritable());
  ASSERT_EQ(service.maps().size(), 1u);
  EXPECT_EQ(service.maps()[0].rows.size(), 44u);

  {
    // The inner scope closes the file, so the edit is on disk before the next load.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"id": "mine", "match": "My Pad"})");
  }
  service.loadMaps();
  ASSERT_EQ(service.maps().size(), 1u);
  // Still one map, now with the edited id: loading goes by the file being there, not by the id
  // inside it, and does not write over it.
  EXPECT_EQ(service.maps()[0].id, "mine");

  QFile::remove(path);
  service.loadMaps();
  ASSERT_EQ(service.maps().size(), 1u);
  EXPECT_EQ(service.maps()[0].id, "generic_two_deck");
}

}  // namespace

}  // namespace midi_maps_test
