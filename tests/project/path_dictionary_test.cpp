// The path dictionary: which objects are paths, which keys are written, and how
// each value is read.
#include "project/path.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace path_dictionary_test {

using nlohmann::json;

namespace {

// Wraps one node in an otherwise valid path dictionary, so that a case differs only in its node.
// Name and loop are left out and take their defaults.
json withNode(json node) { return {{"tlvpath", 1}, {"nodes", json::array({std::move(node)})}}; }

}  // namespace

TEST(PathDictionary, WhatCountsAsAPath) {
  struct Case {
    const char* what;
    json dictionary;
    bool isPath;
  };
  // The marker only has to be present; neither its value nor its type matters. The nodes must be a
  // list with at least one entry, and a single entry that is no object refuses the whole path
  // instead of being skipped.
  const Case cases[] = {
      {"marker 0 and one node", {{"tlvpath", 0}, {"nodes", {json::object()}}}, true},
      {"marker of another type", {{"tlvpath", "x"}, {"nodes", {json::object()}}}, true},
      {"no marker", {{"nodes", {json::object()}}}, false},
      {"empty node list", {{"tlvpath", 1}, {"nodes", json::array()}}, false},
      {"nodes not a list", {{"tlvpath", 1}, {"nodes", json::object()}}, false},
      {"a node that is no object", {{"tlvpath", 1}, {"nodes", {json::object(), 3}}}, false},
      {"no object at all", json::array({1}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(TALVENPath::fromDictionary(c.dictionary).has_value(), c.isPath) << c.what;
}

TEST(PathDictionary, WrittenKeysFollowWayAndCorner) {
  // Each node changes one thing that decides which keys are written: node 0 keeps the line and the
  // sharp corner, node 1 is an arc, and nodes 2 and 3 have the two kinds of corner value.
  TALVENPath::Nodes nodes(4);
  nodes[1].way = "arc";
  nodes[2].corner = "round";
  nodes[3].corner = "snap";
  nodes[0].x = 0.1f;
  const json d = TALVENPath::toDictionary("Orbit", true, nodes);
  EXPECT_EQ(d["tlvpath"], 1);
  EXPECT_EQ(d["name"], "Orbit");
  EXPECT_EQ(d["loop"], true);
  const std::vector<std::string> base = {"corner", "ease", "hold", "travel", "unit", "way", "x", "y", "z"};
  // Sorting makes the comparison independent of the order in which the JSON object hands out its
  // keys.
  const auto keysOf = [](const json& o) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : o.items()) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  // A line with a sharp corner gets the nine base keys and neither arc nor corner values.
  EXPECT_EQ(keysOf(d["nodes"][0]), base);
  EXPECT_EQ(keysOf(d["nodes"][1]), (std::vector<std::string>{"arc_angle", "arc_axis", "arc_flip", "arc_radius",
                                                             "corner", "ease", "hold", "travel", "unit", "way", "x",
                                                             "y", "z"}));
  EXPECT_TRUE(d["nodes"][2].contains("corner_radius"));
  // A round corner carries a radius and a snap corner an amount, never both.
  EXPECT_FALSE(d["nodes"][2].contains("corner_amount"));
  EXPECT_TRUE(d["nodes"][3].contains("corner_amount"));
  EXPECT_FALSE(d["nodes"][3].contains("corner_radius"));
  // Widened to a double first, 0.1f would be written as 0.10000000149011612.
  EXPECT_EQ(d["nodes"][0]["x"].dump(), "0.1");  // the 32-bit value's own shortest text
  // Ids stay out of the file, which is why reading has to make new ones.
  EXPECT_FALSE(d.contains("id"));
}

TEST(PathDictionary, ReadingTakesEveryKeyWithDefaultsForTheRest) {
  const TALVENPath path = *TALVENPath::fromDictionary(withNode(json::object()));
  EXPECT_EQ(path.name, "Path");
  EXPECT_FALSE(path.loop);
  TALVENPathNode defaults;
  // Equality includes the id, and every node gets its own, so the id is copied across to let the
  // comparison judge the other fields.
  defaults.id = path.nodes[0].id;
  EXPECT_EQ(path.nodes[0], defaults);

  struct Case {
    const char* what;
    json node;
    TALVENPathNode want;
  };
  // Builds the expected node from the defaults plus the given change. A case with an empty change
  // therefore says that the value in the dictionary was ignored.
  const auto node = [](auto change) {
    TALVENPathNode n;
    change(n);
    return n;
  };
  // A value of the wrong type or range falls back to its field's default without refusing the
  // path. For example 1e39 is above the largest 32-bit float, about 3.4e38, so z keeps its
  // default, while hold is a double and takes 1e300 as it is.
  const Case cases[] = {
      {"arc radius on a line leg", {{"way", "line"}, {"arc_radius", 2.5}}, node([](auto& n) { n.arcRadius = 2.5f; })},
      {"a truth value is the number 0 or 1", {{"x", true}, {"hold", false}}, node([](auto& n) { n.x = 1; })},
      {"a text keeps the number's default", {{"travel", "2"}, {"y", "1"}}, node([](auto&) {})},
      {"a number keeps the text's default", {{"unit", 1}, {"corner", true}}, node([](auto&) {})},
      {"flip only from a truth value", {{"arc_flip", 1}}, node([](auto&) {})},
      {"flip", {{"arc_flip", true}}, node([](auto& n) { n.arcFlip = true; })},
      {"beyond a 32-bit float", {{"z", 1e39}, {"corner_amount", -1e300}}, node([](auto&) {})},
      {"large but a double", {{"hold", 1e300}}, node([](auto& n) { n.hold = 1e300; })},
      {"texts as given", {{"unit", "beats"}, {"ease", "wobble"}, {"arc_axis", "q"}},
       node([](auto& n) {
         // Reading doesn't check texts against the known units, easings or axes, so an unknown
         // word is kept as it stands.
         n.unit = "beats";
         n.ease = "wobble";
         n.arcAxis = "q";
       })},
  };
  for (const Case& c : cases) {
    const std::optional<TALVENPath> read = TALVENPath::fromDictionary(withNode(c.node));
    ASSERT_TRUE(read) << c.what;
    TALVENPathNode want = c.want;
    want.id = read->nodes[0].id;
    EXPECT_EQ(read->nodes[0], want) << c.what;
  }
  // "loop" too is read only from a truth value.
  EXPECT_FALSE(TALVENPath::fromDictionary({{"tlvpath", 1}, {"loop", 1}, {"nodes", {json::object()}}})->loop);
}

TEST(PathDictionary, RoundTripKeepsEveryFieldButTheIds) {
  TALVENPath path;
  path.name = "Figure";
  path.loop = true;
  path.nodes.resize(3);
  // Values are set only where toDictionary writes them: arc fields on an arc, the radius on a
  // round corner, the amount on an overshoot. An arc radius on a line leg, for instance, would not
  // be written and would come back as the default.
  path.nodes[0] = {.x = 0.1f, .y = -2.5f, .z = 3, .hold = 0.25, .travel = 1.75, .unit = "beats", .way = "arc",
                   .ease = "inout", .arcRadius = 1.5f, .arcAxis = "z", .arcAngle = 33.3f, .arcFlip = true};
  path.nodes[1].corner = "round";
  path.nodes[1].cornerRadius = 0.7f;
  path.nodes[2].corner = "overshoot";
  path.nodes[2].cornerAmount = 0.45f;

  // The same content is read twice to show that ids are made at each read and not derived from the
  // content.
  const std::optional<TALVENPath> first = TALVENPath::fromDictionary(TALVENPath::toDictionary(path.name, true, path.nodes));
  const std::optional<TALVENPath> second = TALVENPath::fromDictionary(TALVENPath::toDictionary(path.name, true, path.nodes));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, path.id);
  EXPECT_NE(first->id, second->id);
  EXPECT_NE(first->nodes[0].id, second->nodes[0].id);
  // With the ids taken over from the first read, plain equality covers all the remaining fields,
  // including any added later to the comparison.
  TALVENPath expected = path;
  expected.id = first->id;
  for (size_t i = 0; i < expected.nodes.size(); ++i) expected.nodes[i].id = first->nodes[i].id;
  EXPECT_EQ(*first, expected);
}

}  // namespace path_dictionary_test
