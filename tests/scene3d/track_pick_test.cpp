// Which object a click picks from the hits under it, nearest first.
#include "scene3d/track_pick.h"

#include <gtest/gtest.h>

#include <map>

namespace track_pick_test {
namespace {

using scene3d::Hit;
using scene3d::Node;

// trk_a (ball with a label, and its halo), trk_b, the object group "obj_x", and
// a trail segment and the listener straight under the root.
struct Tree {
  Tree() {
    for (const char* name : {"trk_a", "trk_b", "obj_x"}) {
      auto group = Node::make(name);
      auto ball = Node::make("ball");
      group->addChild(ball);
      root->addChild(group);
      nodes[name] = group;
      nodes[std::string(name) + "/ball"] = ball;
    }
    auto label = Node::make("label");
    nodes["trk_a/ball"]->addChild(label);
    nodes["trk_a/ball/label"] = label;
    auto halo = Node::make("halo");
    nodes["trk_a"]->addChild(halo);
    nodes["trk_a/halo"] = halo;
    for (const char* name : {"segment", "listener"}) {
      nodes[name] = Node::make(name);
      root->addChild(nodes[name]);
    }
  }
  std::vector<Hit> hits(const std::vector<std::string>& names) {
    std::vector<Hit> list;
    for (size_t i = 0; i < names.size(); ++i) list.push_back({nodes.at(names[i]), {}, double(i)});
    return list;
  }
  std::shared_ptr<Node> root = Node::make("root");
  std::map<std::string, std::shared_ptr<Node>> nodes;
};

TEST(TrackPick, NearestObjectPastHalosAndEverythingElse) {
  struct Case {
    std::vector<std::string> hits;
    std::string picked;  // empty: nothing
  };
  const Case cases[] = {
      {{}, ""},
      {{"trk_a/ball"}, "trk_a"},
      {{"trk_a/ball/label", "trk_b/ball"}, "trk_a"},
      {{"trk_a/halo", "trk_b/ball"}, "trk_b"},
      {{"trk_a/halo"}, ""},
      {{"segment", "listener", "trk_b/ball"}, "trk_b"},
      {{"obj_x/ball", "obj_x"}, ""},
      {{"obj_x/ball", "trk_a/halo", "trk_a/ball"}, "trk_a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.hits));
    Tree tree;
    const auto picked = scene3d::pickTrack(tree.hits(c.hits));
    if (c.picked.empty()) {
      EXPECT_FALSE(picked);
      continue;
    }
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->trackId, c.picked);
    EXPECT_EQ(picked->root, tree.nodes.at(c.picked));
  }
}

}  // namespace

}  // namespace track_pick_test
