// The distribution preset record: its built-ins and its file form.
#include "lift/distribution_preset.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <tuple>

namespace distribution_preset_test {

namespace {

// The result refers into the caller's vector, which must outlive it. With no match there is
// nothing to refer to, so the function throws and the running test fails.
const TLVDistributionPreset& named(const std::vector<TLVDistributionPreset>& presets, const std::string& name) {
  for (const TLVDistributionPreset& p : presets)
    if (p.name == name) return p;
  throw std::runtime_error("no built-in " + name);
}

// A valid file, with one member replaced (or removed when the value is discarded).
std::string edited(const char* pointer, const nlohmann::json& value) {
  // The base is the first built-in, "Stage 1", so setting "/name" to "Stage 1" leaves the file as
  // it was.
  nlohmann::json file = nlohmann::json::parse(*encodeDistributionPreset(builtInDistributions().front()));
  // Removal needs the parent object and the last part of the path: "/zones/sides/fan" erases "fan"
  // from "/zones/sides". The other branch also creates a member that does not exist yet, which is
  // how "/extra" gets in.
  if (value.is_discarded())
    file.at(nlohmann::json::json_pointer(pointer).parent_pointer())
        .erase(nlohmann::json::json_pointer(pointer).back());
  else
    file[nlohmann::json::json_pointer(pointer)] = value;
  return file.dump();
}

}  // namespace

TEST(DistributionPreset, BuiltIns) {
  const std::vector<TLVDistributionPreset> presets = builtInDistributions();
  const char* names[] = {"Stage", "Wide", "Dome", "Orbit", "Rear", "Lift", "Cluster", "Spiral"};
  const char* ids[] = {"stage", "wide", "dome", "orbit", "rear", "lift", "cluster", "spiral"};
  ASSERT_EQ(presets.size(), 16u);
  // The list holds pairs, two variants to a family. Index 5 gives family 5 / 2 = 2 and variant 5 %
  // 2 + 1 = 2, so "Dome 2" with id "dome-2".
  for (size_t i = 0; i < presets.size(); ++i) {
    const TLVDistributionPreset& p = presets[i];
    const std::string variant = std::to_string(i % 2 + 1);
    EXPECT_EQ(p.name, names[i / 2] + (" " + variant));
    EXPECT_EQ(p.id, ids[i / 2] + ("-" + variant));
    EXPECT_EQ(p.schema, "talven.distribution/1");
    EXPECT_EQ(p.space, "normalized");
    EXPECT_TRUE(p.bassLock);
    // Three zones, together with the three names looked up below, rule out any further zone. The
    // core's centre is left out of the shared check because it differs: z is 0.35 in Lift 2.
    ASSERT_EQ(p.zones.size(), 3u);
    const TLVDistZone& core = p.zones.at("center-core");
    EXPECT_EQ((std::tuple{core.radius, core.span, core.fan}), (std::tuple{0.0f, 0.0f, std::string("radial")}));
    EXPECT_TRUE(p.zones.contains("front-wide") && p.zones.contains("sides"));
  }
  // The second variants' sums, in float arithmetic.
  struct Zone {
    const char* preset;
    const char* zone;
    TLVDistZone want;
  };
  // The values stay written as float sums and products because they are compared exactly. A
  // rounded decimal such as 1.17f could differ in the last bit from 0.9f * (0.4f + 0.9f).
  const Zone zones[] = {
      {"Stage 1", "front-wide", {{0, 0, 0.55f}, 0.4f, 50, "radial"}},
      {"Stage 1", "sides", {{0, 0.05f, 0.25f}, 0.9f * 0.4f, 0, "linear"}},
      {"Stage 2", "front-wide", {{0, 0, 0.55f}, 0.4f + 0.9f, 120, "radial"}},
      {"Stage 2", "sides", {{0, 0.05f, 0.25f}, 0.9f * (0.4f + 0.9f), 0, "linear"}},
      {"Rear 2", "front-wide", {{0, 0.05f, 0.4f - 1}, 0.9f, 160, "radial"}},
      {"Rear 2", "sides", {{0, 0.15f, 0.8f * (0.4f - 1)}, 1.1f, 0, "linear"}},
      {"Dome 2", "front-wide", {{0, 0.6f * 0.8f, 0.3f}, 0.8f, 140, "radial"}},
      {"Dome 2", "sides", {{0, 0.2f + 0.8f, 0}, 0.9f + 0.4f, 0, "linear"}},
      {"Lift 2", "center-core", {{0, 0, 0.35f}, 0, 0, "radial"}},
      {"Spiral 2", "front-wide", {{0.1f, 0.5f, 0.2f}, 0.6f + 0.8f, 200, "radial"}},
      {"Spiral 1", "sides", {{0, 0.25f, 0}, 0.6f, 0, "stack"}},
  };
  for (const Zone& z : zones) {
    SCOPED_TRACE(std::string(z.preset) + " " + z.zone);
    EXPECT_EQ(named(presets, z.preset).zones.at(z.zone), z.want);
  }
  // These two repeat table entries as plain decimals: 0.9 * 1.3 = 1.17 and 0.8 * -0.6 = -0.48. The
  // tolerance absorbs the float rounding.
  EXPECT_NEAR(named(presets, "Stage 2").zones.at("sides").radius, 1.17f, 1e-6);
  EXPECT_NEAR(named(presets, "Rear 2").zones.at("sides").centerAt(2), -0.48f, 1e-6);
}

// Every built-in reads back from its own bytes, and the bytes are what jq's
// sorted pretty-printer makes of them.
TEST(DistributionPreset, FileRoundTripAndForm) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  // This preset covers what the built-ins do not: non-ASCII letters, quotes to escape, an empty
  // centre, a negative radius, a tiny span and a fan with an unfamiliar name.
  TLVDistributionPreset odd{"x", "id", "Ünïcode \"name\"", "s", false, {}};
  odd.zones["a"] = {{}, -1.5f, 1e-7f, "other"};
  std::vector<TLVDistributionPreset> presets = builtInDistributions();
  presets.push_back(odd);
  const std::string folder = testenv::scratchFolder("distribution_form");
  for (const TLVDistributionPreset& p : presets) {
    SCOPED_TRACE(p.name);
    const std::string bytes = *encodeDistributionPreset(p);
    EXPECT_EQ(decodeDistributionPreset(bytes), p);
    const std::string file = folder + "/preset.json";
    // Binary mode keeps line ends as encoded, and the temporary stream closes before jq reads the
    // file. The same path is overwritten on each pass.
    std::ofstream(file, std::ios::binary) << bytes;
    // jq ends its output with a newline that the encoded form does not have, so one is added for
    // the comparison.
    EXPECT_EQ(testenv::commandOutput("jq -S . '" + file + "'"), bytes + "\n");
  }
  EXPECT_NE(encodeDistributionPreset(presets.front())->find("\"bassLock\": true,\n  \"id\": \"stage-1\""),
            std::string::npos);
}

TEST(DistributionPreset, StrictReading) {
  // A discarded value serves as the mark for "remove this member", because null is itself a value
  // that a case puts into a file.
  const nlohmann::json gone = nlohmann::json::value_t::discarded;
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  };
  // Cases built with edited() differ from a valid file in at most one member, so a refusal points
  // to that member. Types and presence are strict, while values are loose: a negative radius,
  // empty names and an unknown schema load. Numbers must also fit: 1e39 is a valid double but
  // exceeds the largest float, about 3.4e38, and 1e400 exceeds even a double.
  const Case cases[] = {
      {"as written", edited("/name", "Stage 1"), true},
      {"other members ignored", edited("/extra", {{"a", 1}}), true},
      {"zone members ignored", edited("/zones/sides/color", "red"), true},
      {"empty zones, empty centre, any schema", R"({"schema":"?","id":"","name":"","space":"","bassLock":false,
        "zones":{"x":{"center":[],"radius":-1,"span":0,"fan":""}}})", true},
      {"no space", edited("/space", gone), false},
      {"no schema", edited("/schema", gone), false},
      {"bassLock as a number", edited("/bassLock", 1), false},
      {"name as a number", edited("/name", 5), false},
      {"zones as a list", edited("/zones", nlohmann::json::array()), false},
      {"a zone without fan", edited("/zones/sides/fan", gone), false},
      {"radius as text", edited("/zones/sides/radius", "1"), false},
      {"radius as a truth value", edited("/zones/sides/radius", true), false},
      {"radius beyond float", edited("/zones/sides/radius", 1e39), false},
      {"centre with text", edited("/zones/sides/center/1", "0"), false},
      {"centre with null", edited("/zones/sides/center/1", nullptr), false},
      {"not JSON", "{\"schema\": ", false},
      {"a number too large for a double", R"({"schema":1e400})", false},
      {"a list", "[]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refusal is an empty optional, not an exception, including for text that is not JSON.
    EXPECT_EQ(decodeDistributionPreset(c.bytes).has_value(), c.loads) << c.bytes;
  }
}

}  // namespace distribution_preset_test
