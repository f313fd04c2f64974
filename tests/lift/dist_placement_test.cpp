// Item placement of the distribution presets: the worked cases, and every case
// against a NumPy float32 evaluation of the same formulas (dist_placement_reference.py).
#include "lift/dist_placement.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>

namespace dist_placement_test {

namespace {

// The preset is copied out because the list it comes from is a temporary that ends with the call.
// An unknown name records a failure without stopping the test, and the empty preset returned lets
// the rest of the case table still be built.
TLVDistributionPreset builtIn(const std::string& name) {
  for (TLVDistributionPreset& p : builtInDistributions())
    if (p.name == name) return p;
  ADD_FAILURE() << "no built-in " << name;
  return {};
}

// The preset is taken by value, so the caller's own keeps its core zone. Erasing a zone that is
// absent does nothing.
TLVDistributionPreset withoutCore(TLVDistributionPreset p) {
  p.zones.erase("center-core");
  return p;
}

TLVDistributionPreset bassLockOff(TLVDistributionPreset p) {
  p.bassLock = false;
  return p;
}

// The single zone is stored as "front-wide" because the tags "left" and "right" used with it lead
// there. The bass lock is off, so the fan and the centre alone decide the result.
TLVDistributionPreset oneZone(const TLVDistZone& zone) {
  return {distributionSchema, "z", "Z", "normalized", false, {{"front-wide", zone}}};
}

// Empty tags and bands match no zone, which sends these items to the ring. Ids count from 1 in
// list order, so "1" is the first place on the ring.
std::vector<TLVDistItem> ringItems(int count) {
  std::vector<TLVDistItem> items;
  for (int i = 1; i <= count; ++i) items.push_back({std::to_string(i), "", ""});
  return items;
}

struct Case {
  const char* what;
  TLVDistributionPreset preset;
  std::vector<TLVDistItem> items;
  // Ids may be left out: the eight-item ring case lists four, and the other four are covered by
  // the size check here and by the NumPy comparison.
  std::map<std::string, TLVDistPosition> expected;  // checked to 1e-3
};

// A radial fan runs from minus half the span to plus half, measured from straight ahead, with x =
// centre + radius * sin and z = centre + radius * cos. Stage 1's front-wide zone has z 0.55,
// radius 0.4 and span 50, so L sits at -25 degrees: x = -0.4 * 0.423 = -0.169 and z = 0.55 + 0.4 *
// 0.906 = 0.913. A span of 360 gives -180 and 180, one point behind.
std::vector<Case> cases() {
  const std::vector<TLVDistItem> stereo{{"L", "left", ""}, {"R", "right", ""}};
  // Ring items sit at radius 0.8 and height 0.25, about 137.5 degrees apart: item 2 has x = 0.8 *
  // cos 137.5 = -0.590. The turn counts ring items, not list positions, so the second X of the
  // last case lands at angle 0. A stack climbs by the radius from the centre: 0.25, 0.55, 0.85 for
  // three items with radius 0.6.
  return {
      {"Stage 1 five stems",
       builtIn("Stage 1"),
       {{"L", "left", ""}, {"R", "right", ""}, {"M", "mid", ""}, {"SL", "side_l", ""}, {"SR", "side_r", ""}},
       {{"L", {-0.169f, 0, 0.913f}},
        {"R", {0.169f, 0, 0.913f}},
        {"M", {0, 0, 0.3f}},
        {"SL", {-0.36f, 0.05f, 0.25f}},
        {"SR", {0.36f, 0.05f, 0.25f}}}},
      {"bass lock to the core", builtIn("Wide 2"), {{"B", "bass", "low"}}, {{"B", {0, 0, 0.3f}}}},
      {"bass lock to Lift's core", builtIn("Lift 1"), {{"B", "bass", "low"}}, {{"B", {0, 0, 0.35f}}}},
      {"a bass band alone is enough", builtIn("Lift 1"), {{"B", "left", "sub"}}, {{"B", {0, 0, 0.35f}}}},
      {"bass lock off: bass is no tag", bassLockOff(builtIn("Stage 1")), {{"B", "bass", "low"}},
       {{"B", {0.8f, 0.25f, 0}}}},
      {"bass lock off: low is a tag", bassLockOff(builtIn("Stage 1")), {{"B", "low", ""}}, {{"B", {0, 0, 0.3f}}}},
      {"bass lock without a core", withoutCore(builtIn("Stage 1")), {{"B", "sub", ""}}, {{"B", {0, 0, 0.2f}}}},
      {"no built-in reaches high", builtIn("Dome 2"), {{"H", "high", ""}}, {{"H", {0.8f, 0.25f, 0}}}},
      {"the ring",
       builtIn("Stage 1"),
       ringItems(8),
       {{"1", {0.8f, 0.25f, 0}}, {"2", {-0.590f, 0.25f, 0.540f}}, {"3", {0.070f, 0.25f, -0.797f}},
        {"4", {0.487f, 0.25f, 0.635f}}}},
      {"linear alone on the centre", oneZone({{1, 2, 3}, 0.5f, 90, "linear"}), {{"L", "left", ""}},
       {{"L", {1, 2, 3}}}},
      {"stack alone at half the radius", oneZone({{1, 2, 3}, 0.5f, 90, "stack"}), {{"L", "left", ""}},
       {{"L", {1, 2.25f, 3}}}},
      {"radial alone straight ahead", builtIn("Wide 1"), {{"L", "left", ""}}, {{"L", {0, 0, 1.2f}}}},
      {"unknown fan is radial", oneZone({{0, 0, 0}, 1, 180, "spiral"}), stereo, {{"L", {-1, 0, 0}}, {"R", {1, 0, 0}}}},
      {"span 360 puts two behind", builtIn("Orbit 1"), stereo, {{"L", {0, 0.05f, -0.6f}}, {"R", {0, 0.05f, -0.6f}}}},
      {"stack of three",
       builtIn("Spiral 1"),
       {{"a", "side_l", ""}, {"b", "side", ""}, {"c", "side_r", ""}},
       {{"a", {0, 0.25f, 0}}, {"b", {0, 0.55f, 0}}, {"c", {0, 0.85f, 0}}}},
      {"radius 0 on the centre", oneZone({{0.1f, 0.2f}, 0, 120, "radial"}), stereo,
       {{"L", {0.1f, 0.2f, 0}}, {"R", {0.1f, 0.2f, 0}}}},
      {"empty list", builtIn("Stage 1"), {}, {}},
      {"no zones, no lock", {distributionSchema, "e", "E", "normalized", false, {}}, ringItems(2),
       {{"1", {0.8f, 0.25f, 0}}, {"2", {-0.590f, 0.25f, 0.540f}}}},
      {"tags are case-sensitive", builtIn("Stage 1"), {{"L", "Left", ""}}, {{"L", {0.8f, 0.25f, 0}}}},
      {"the later write wins", builtIn("Stage 1"), {{"X", "mid", ""}, {"X", "", ""}}, {{"X", {0.8f, 0.25f, 0}}}},
  };
}

}  // namespace

TEST(DistPlacement, WorkedCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::map<std::string, TLVDistPosition> placed = placeDistItems(c.items, c.preset);
    // Positions are keyed by id, so a repeated id yields one entry. The last case has two items
    // named X and expects a size of 1.
    std::set<std::string> ids;
    for (const TLVDistItem& i : c.items) ids.insert(i.id);
    ASSERT_EQ(placed.size(), ids.size());
    for (const auto& [id, want] : c.expected) {
      SCOPED_TRACE(id);
      // The check must stop the test here, since at() below throws for a missing id.
      ASSERT_TRUE(placed.contains(id));
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(placed.at(id)[k], want[k], 1e-3) << "axis " << k;
    }
  }
}

// Every worked case, every built-in under a mixed list and odd hand-made zones
// agree with NumPy's float32 arithmetic.
TEST(DistPlacement, AgreesWithNumPy) {
  std::vector<Case> all = cases();
  // The list mixes tags that share a zone, tags that match none, and bass given by tag, by band or
  // by both, so fans with several members and the ring are filled in one call.
  const std::vector<TLVDistItem> mixed{{"L", "left", ""},   {"R", "right", ""}, {"C", "center", ""},
                                       {"M", "mid", ""},    {"S1", "side", ""}, {"S2", "side_l", ""},
                                       {"S3", "side_r", ""}, {"H", "high", ""}, {"B", "bass", "low"},
                                       {"X", "other", ""},  {"Y", "", "low"},   {"Z", "low", ""}};
  for (const TLVDistributionPreset& p : builtInDistributions()) {
    all.push_back({"built-in", p, mixed, {}});
    all.push_back({"built-in, lock off", bassLockOff(p), mixed, {}});
  }
  // The centres hold one, four and no values, which tests how short and overlong lists are read.
  // The lock is on with no "center-core" zone, so the bass items take the fallback place.
  all.push_back({"odd zones",
                 {distributionSchema, "o", "O", "normalized", true,
                  {{"front-wide", {{0.3f}, 1.7f, 33.3f, "radial"}},
                   {"sides", {{-0.2f, 0.4f, -0.9f, 5}, 0.77f, 0, "stack"}},
                   {"dome-high", {{}, 0.33f, 275, "linear"}}}},
                 mixed,
                 {}});

  nlohmann::json input = nlohmann::json::array();
  for (const Case& c : all) {
    // Starting from an explicit array matters for the "empty list" case: a default json value
    // would be written as null instead of [].
    nlohmann::json items = nlohmann::json::array();
    for (const TLVDistItem& i : c.items) items.push_back({i.id, i.tag, i.band});
    input.push_back({{"preset", nlohmann::json::parse(*encodeDistributionPreset(c.preset))}, {"items", items}});
  }
  const std::string file = testenv::scratchFolder("dist_placement") + "/cases.json";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Python opens the file.
  std::ofstream(file) << input.dump();
  std::string printed;
  ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/lift/dist_placement_reference.py"), "'" + file + "'",
                                   &printed),
            0);
  const nlohmann::json reference = nlohmann::json::parse(printed);
  // Results are matched to cases by index, so the counts must agree before the loop reads them.
  ASSERT_EQ(reference.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(std::string(all[i].what) + " " + all[i].preset.name);
    const std::map<std::string, TLVDistPosition> placed = placeDistItems(all[i].items, all[i].preset);
    ASSERT_EQ(placed.size(), reference[i].size());
    for (const auto& [id, position] : placed)
      for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(position[k], reference[i][id][k].get<double>(), 1e-6) << id << " axis " << k;
  }
}

}  // namespace dist_placement_test
