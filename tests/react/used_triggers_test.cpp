// The trigger sources the reactive objects use: one entry per source with the
// entry names and objects that reach it, in key order, and the pads' symbols.
#include "react/used_triggers.h"

#include <gtest/gtest.h>

namespace used_triggers_test {

namespace {

EditTrack object(const std::string& name, bool reactive = true) {
  EditTrack t;
  t.name = name;
  t.type = "spatial_object";
  t.reactive = reactive;
  return t;
}

TlvTriggerDef from(const std::string& src) {
  TlvTriggerDef def;
  def.src = src;
  return def;
}

}  // namespace

// Kick listens to "session.beat" by its sequence's own key, Pad through the
// entry beatA whose definition has that source: one source, named beatA once.
TEST(UsedTriggers, AnEntryReachingASourceUnderAnotherNameIsNamedOnce) {
  EditTrack kick = object("Kick");
  kick.actions["session.beat"] = {};
  EditTrack pad = object("Pad");
  pad.actions["beatA"] = {};
  pad.triggers["beatA"] = from("session.beat");
  pad.react.push_back({.src = "beatA"});  // a rule through the same entry adds nothing new
  const std::vector<TlvUsedTrigger> used = collectUsedTriggers({kick, pad});
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0].key, "session.beat");
  EXPECT_EQ(used[0].names, std::vector<std::string>{"beatA"});
  EXPECT_EQ(used[0].objects, (std::vector<std::string>{"Kick", "Pad"}));
  EXPECT_TRUE(used[0].isImpulse);
  EXPECT_EQ(used[0].subtitle(), "beatA");
}

TEST(UsedTriggers, ObjectsOnTheSourcesOwnKeyMakeTheSubtitle) {
  EditTrack a = object("A");
  a.actions["sensor.tilt"] = {};
  EditTrack b = object("B");
  b.react.push_back({.src = "sensor.tilt"});
  EditTrack again = object("A");  // a second object of the same name counts once
  again.defaultTrigger = "sensor.tilt";
  const std::vector<TlvUsedTrigger> used = collectUsedTriggers({a, b, again});
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0].objects, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(used[0].isImpulse);
  EXPECT_EQ(used[0].subtitle(), "A · B");
  TlvUsedTrigger unused;
  unused.key = "x";
  EXPECT_EQ(unused.subtitle(), "");
}

TEST(UsedTriggers, EmptySourcesAndObjectsWithoutReactionsGiveNothing) {
  EditTrack silent = object("Silent");
  silent.actions["shake"] = {};
  silent.triggers["shake"] = from("");
  silent.react.push_back({.src = ""});  // a rule without a source of its own is not offered
  EditTrack off = object("Off", false);
  off.actions["app.custom"] = {};
  off.triggers["app.custom"] = from("app.custom");
  EXPECT_TRUE(collectUsedTriggers({silent, off}).empty());
}

TEST(UsedTriggers, SourcesComeInKeyOrderWhateverTheObjectsOrder) {
  EditTrack first = object("First");
  first.actions["session.beat"] = {};
  first.defaultTrigger = "bio.hr";
  EditTrack second = object("Second");
  second.actions["app.custom"] = {};
  std::vector<std::string> keys;
  for (const TlvUsedTrigger& u : collectUsedTriggers({first, second})) keys.push_back(u.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"app.custom", "bio.hr", "session.beat"}));
}

TEST(UsedTriggers, IconsFromTheCatalogueElseByFamily) {
  const std::pair<const char*, const char*> cases[] = {
      {"sensor.x", "gyroscope"},      {"bio.x", "heart.fill"},          {"env.x", "leaf.fill"},
      {"gps.x", "location.fill"},     {"session.x", "clock"},           {"foo", "bolt.fill"},
      {"", "bolt.fill"},              {"gps.fence.venue", "mappin.and.ellipse"}, {"session.beat", "metronome"},
      {"app.custom", "app.badge"},
  };
  for (const auto& [key, icon] : cases) EXPECT_EQ(triggerIcon(key), icon) << key;
}

}  // namespace used_triggers_test
