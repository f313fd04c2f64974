#include "engine/rig_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>

namespace rig_files_test {
namespace {

TALVENRigFile decoded(const std::string& text) {
  const std::optional<TALVENRigFile> rig = decodeRigFile(text);
  EXPECT_TRUE(rig.has_value()) << text;
  return rig.value_or(TALVENRigFile{});
}

// Every object's keys in file order, depth first, so a test can see the sorting.
void collectKeyOrders(const nlohmann::ordered_json& value, std::vector<std::vector<std::string>>& out) {
  if (value.is_object()) {
    std::vector<std::string> keys;
    for (const auto& [key, child] : value.items()) keys.push_back(key), collectKeyOrders(child, out);
    out.push_back(keys);
  } else if (value.is_array()) {
    for (const auto& child : value) collectKeyOrders(child, out);
  }
}

}  // namespace

TEST(RigFile, SpeakersMissingARequiredValueAreSkipped) {
  const TALVENRigFile rig = decoded(R"({"speakers": [
      {"name": "L", "channel": 1, "x": -1, "y": 0, "z": 1.5},
      {"name": "R", "channel": "2", "x": 1, "y": 0, "z": 1.5},
      {"name": 3, "channel": 3, "x": 0, "y": 0, "z": 2},
      {"name": "C", "channel": 3.9, "x": 0, "y": 0, "z": 2},
      {"name": "Lss", "channel": 5, "x": -2, "z": 0},
      {"name": "Huge", "channel": 1e300, "x": 0, "y": 0, "z": 0},
      "not an object",
      {"name": "Ls", "channel": -4, "x": -2, "y": 0.5, "z": -1}]})");
  ASSERT_EQ(rig.speakers.size(), 3u);
  EXPECT_EQ(rig.speakers[0], (TALVENRigSpeaker{"L", 1, -1, 0, 1.5f}));
  EXPECT_EQ(rig.speakers[1], (TALVENRigSpeaker{"C", 3, 0, 0, 2}));  // fraction cut off
  EXPECT_EQ(rig.speakers[2], (TALVENRigSpeaker{"Ls", -4, -2, 0.5f, -1}));
}

// Numbers a rig keeps as floats must fit one; truth values are no numbers here.
TEST(RigFile, NumbersOutsideTheFloatRangeAndTruthValuesCountAsAbsent) {
  const TALVENRigFile rig = decoded(R"({"focus": true, "dim_db": 1e39, "cut_x": -1e39, "speakers": [
      {"name": "L", "channel": 1, "x": 1e39, "y": 0, "z": 1},
      {"name": "R", "channel": true, "x": 1, "y": 0, "z": 1},
      {"name": "C", "channel": 3, "x": 0, "y": false, "z": 2},
      {"name": "Ls", "channel": 4, "x": -3.4e38, "y": 0, "z": -1, "filters": [
        {"type": "peak", "freq": 1000, "gain_db": 1e39, "q": true},
        {"type": "peak", "freq": 1e39}]}]})");
  EXPECT_EQ(rig.focus, 2.0f);
  EXPECT_EQ(rig.dimDB, -10.0f);
  EXPECT_EQ(rig.cutX, 0.0f);
  ASSERT_EQ(rig.speakers.size(), 1u);
  EXPECT_EQ(rig.speakers[0].name, "Ls");  // -3.4e38 is a float
  EXPECT_EQ(rig.filters.at(4), (std::vector<TALVENFilterSpec>{{"peak", 1000, 0.707f, 0}}));
}

TEST(RigFile, TopLevelValuesAndTheirDefaults) {
  const TALVENRigFile rig = decoded(R"({"focus": 3.5, "dim_db": "loud", "cut_x": 1.25, "speakers": {}})");
  EXPECT_EQ(rig.focus, 3.5f);
  EXPECT_EQ(rig.dimDB, -10.0f);
  EXPECT_EQ(rig.cutX, 1.25f);
  EXPECT_EQ(rig.cutY, 0.0f);
  EXPECT_EQ(rig.cutZ, 0.0f);
  EXPECT_TRUE(rig.speakers.empty());
  const TALVENRigFile empty = decoded("{}");
  EXPECT_EQ(empty.focus, 2.0f);
  for (const char* bad : {"", "[1, 2]", "{\"speakers\": [", "\"text\"", "\xff\xfe{}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(decodeRigFile(bad).has_value());
  }
}

TEST(RigFile, FilterEntries) {
  const TALVENRigFile rig = decoded(R"({"speakers": [
      {"name": "L", "channel": 1, "x": 0, "y": 0, "z": 1, "filters": [
        {"type": "peak", "freq": 100, "q": 2, "gain_db": -3},
        {"type": "off", "freq": 200},
        {"type": "lowshelf", "freq": 300},
        {"type": "highpass", "q": 1},
        {"type": 5, "freq": 400},
        {"type": "notch", "freq": 500, "q": 8},
        {"type": "peak", "freq": 600, "gain_db": 2},
        {"type": "peak", "freq": 700},
        {"type": "peak", "freq": 800}]},
      {"name": "R", "channel": 2, "x": 0, "y": 0, "z": 1, "filters": [{"type": "off", "freq": 90}]},
      {"name": "C", "channel": 3, "x": 0, "y": 0, "z": 1, "filters": [{"type": "peak", "freq": 1000}]},
      {"name": "C2", "channel": 3, "x": 0, "y": 0, "z": 1, "filters": [{"type": "notch", "freq": 60}]},
      {"name": "C3", "channel": 3, "x": 0, "y": 0, "z": 1}]})");
  // Seven usable entries, one "off", one without freq, one without a text type:
  // the first five survivors are kept; q and gain take their defaults.
  const std::vector<TALVENFilterSpec> left = {{"peak", 100, 2, -3},     {"lowshelf", 300, 0.707f, 0},
                                              {"notch", 500, 8, 0},     {"peak", 600, 0.707f, 2},
                                              {"peak", 700, 0.707f, 0}};
  EXPECT_EQ(rig.filters.at(1), left);
  EXPECT_FALSE(rig.filters.contains(2));  // nothing survived
  // A later speaker on the same channel replaces the stages; one without any leaves them.
  EXPECT_EQ(rig.filters.at(3), (std::vector<TALVENFilterSpec>{{"notch", 60, 0.707f, 0}}));
}

TEST(RigFile, WritesSortedKeysAndReadsBackTheSameRig) {
  TALVENRigFile rig;
  rig.speakers = {{"L", 1, -0.99999994f, 0, 1.7320509f}, {"R", 2, 1, 0, 1.7320509f}, {"Ltm", 13, -1.147153f, 1.638304f, 0.00000008660764f}};
  rig.filters[1] = {{"peak", 1000, 1.5f, -2.5f}, {"off", 50, 1, 0}, {"highshelf", 9000, 0.707f, 3}};
  rig.filters[2] = {{"off", 80, 1, 0}};
  rig.filters[9] = {{"peak", 40, 1, 1}};  // no speaker on channel 9: not written
  rig.focus = 1.5f, rig.dimDB = -20, rig.cutX = 0.5f, rig.cutY = 0, rig.cutZ = 2;
  const std::string text = encodeRigFile(rig);

  const auto document = nlohmann::ordered_json::parse(text);
  std::vector<std::vector<std::string>> orders;
  collectKeyOrders(document, orders);
  for (const auto& keys : orders) EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << text;
  EXPECT_TRUE(document["speakers"][0]["channel"].is_number_integer());
  EXPECT_EQ(document["speakers"][0]["filters"].size(), 2u);  // "off" is not written
  EXPECT_EQ(document["speakers"][0]["filters"][0].size(), 4u);
  EXPECT_FALSE(document["speakers"][1].contains("filters"));
  EXPECT_NE(text.find("\"z\": 1.7320509\n"), std::string::npos) << "floats are written in their shortest form";

  const TALVENRigFile back = decoded(text);
  EXPECT_EQ(back.speakers, rig.speakers);
  EXPECT_EQ(back.filters.at(1), (std::vector<TALVENFilterSpec>{rig.filters[1][0], rig.filters[1][2]}));
  EXPECT_FALSE(back.filters.contains(2));
  EXPECT_EQ(back.focus, 1.5f);
  EXPECT_EQ(back.dimDB, -20.0f);
  EXPECT_EQ(back.cutX, 0.5f);
  EXPECT_EQ(back.cutZ, 2.0f);
}

TEST(ActiveRigText, NameAndOutputMode) {
  struct Case {
    std::string text, name, mode;
  };
  const Case cases[] = {
      {"", "", "auto"},
      {"Studio", "Studio", "auto"},
      {"Studio\nrig", "Studio", "rig"},
      {"Studio\nbinaural\nmore", "Studio", "binaural"},
      {"Studio\nrig ", "Studio", "auto"},
      {"Studio\nRig", "Studio", "auto"},
      {"Studio\n", "Studio", "auto"},
      {"\nrig", "", "rig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TALVENActiveRigChoice choice = decodeActiveRig(c.text);
    EXPECT_EQ(choice.rigName, c.name);
    EXPECT_EQ(choice.outputMode, c.mode);
  }
  EXPECT_EQ(encodeActiveRig("Studio_One_9.1.6", "auto"), "Studio_One_9.1.6\nauto");
}

TEST(RigName, NamesThatCannotLeaveTheRigsFolder) {
  using namespace std::string_literals;
  for (const std::string& name : {"Studio_One_9.1.6"s, "Mein Rig (Keller) ü"s, "a.b"s})
    EXPECT_TRUE(isValidRigName(name)) << name;
  for (const std::string& name : {""s, "../../x"s, "a/b"s, "/abs"s, ".hidden"s, ".."s, "x..y"s, "a\0b"s})
    EXPECT_FALSE(isValidRigName(name)) << name;
}

TEST(BuiltinRigs, SpeakersTwoMetresAwayAtTheirAngles) {
  struct Angle {
    const char* name;
    double azimuth, elevation;
  };
  const Angle angles[] = {{"L", -30, 0},   {"R", 30, 0},    {"C", 0, 0},      {"LFE", 0, -20},
                          {"Lss", -100, 0}, {"Rss", 100, 0}, {"Lrs", -142, 0}, {"Rrs", 142, 0},
                          {"Lw", -60, 0},  {"Rw", 60, 0},   {"Ltf", -45, 45}, {"Rtf", 45, 45},
                          {"Ltm", -90, 55}, {"Rtm", 90, 55}, {"Ltr", -135, 45}, {"Rtr", 135, 45}};
  const TALVENRigSpeakerList& rig = builtinRig916();
  ASSERT_EQ(rig.size(), 16u);
  for (size_t i = 0; i < rig.size(); ++i) {
    SCOPED_TRACE(angles[i].name);
    EXPECT_EQ(rig[i].name, angles[i].name);
    EXPECT_EQ(rig[i].channel, static_cast<int64_t>(i) + 1);
    const double az = angles[i].azimuth * std::numbers::pi / 180, el = angles[i].elevation * std::numbers::pi / 180;
    EXPECT_NEAR(rig[i].x, 2 * std::sin(az) * std::cos(el), 1e-6);
    EXPECT_NEAR(rig[i].y, 2 * std::sin(el), 1e-6);
    EXPECT_NEAR(rig[i].z, 2 * std::cos(az) * std::cos(el), 1e-6);
  }
  const TALVENRigSpeakerList& small = builtinRig714();
  const char* names[] = {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"};
  ASSERT_EQ(small.size(), 12u);
  for (size_t i = 0; i < small.size(); ++i) {
    const auto same = std::find_if(rig.begin(), rig.end(), [&](const auto& s) { return s.name == names[i]; });
    EXPECT_EQ(small[i], (TALVENRigSpeaker{names[i], static_cast<int64_t>(i) + 1, same->x, same->y, same->z}));
  }
}

}  // namespace rig_files_test
