// The trigger key tables: the short form, the value/impulse split and the
// catalogue the pickers list.
#include "react/trigger_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace trigger_keys_test {

TEST(TriggerKeys, ShortFormLosesOnlyTheFirstMatchingPrefix) {
  // Prefixes are not stripped repeatedly: app.sensor.x loses "app." and keeps "sensor.". The dot
  // belongs to the prefix, so sensorx stays whole, and a key without a known prefix comes back
  // unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"session.time", "time"},         {"gps.speed", "speed"},         {"gps.fence.venue", "fence.venue"},
      {"app.sensor.x", "sensor.x"},     {"app.custom", "custom"},        {"foo", "foo"},
      {"session.beat", "beat"},         {"", ""},                        {"sensorx", "sensorx"},
  };
  for (const auto& [key, shown] : cases) EXPECT_EQ(shortTriggerKey(key), shown) << key;
}

TEST(TriggerKeys, ValueKeysAreHeldLevelsAndEveryOtherKeyIsAnImpulse) {
  // The family alone does not decide: sensor.orient.deg is a level but sensor.orient.north an
  // impulse, and gps.speed and gps.fence.venue differ in the same way. The empty key falls to the
  // impulse side.
  const std::pair<const char*, bool> cases[] = {
      {"sensor.tilt.left", false}, {"sensor.orient.deg", false}, {"sensor.orient.north", true},
      {"gps.heading.deg", false},  {"gps.fence.venue", true},    {"session.beat", true},
      {"app.custom", true},        {"", true},                   {"sensor.pinch", false},
      {"gps.speed", false},        {"gps.altitude", false},      {"env.noise", false},
      {"bio.hr", false},           {"sensor.head.up", false},    {"sensor.shake", true},
  };
  for (const auto& [key, impulse] : cases) EXPECT_EQ(isImpulseTrigger(key), impulse) << key;
}

TEST(TriggerKeys, TheCatalogueListsThirtyTwoDistinctKeysInItsOrder) {
  // This has to be an ASSERT, because the fixed indexes below would read out of range in a shorter
  // table.
  ASSERT_EQ(triggerCatalogue.size(), 32u);
  EXPECT_EQ(triggerCatalogue.front().key, "session.beat");
  EXPECT_EQ(triggerCatalogue.front().symbol, "metronome");
  // The checks by index pin the order, so a key inserted or moved ahead of these entries means
  // updating them.
  EXPECT_EQ(triggerCatalogue[7].key, "sensor.tilt");
  EXPECT_EQ(triggerCatalogue[7].symbol, "gyroscope");
  EXPECT_EQ(triggerCatalogue[20].key, "sensor.orient.deg");
  EXPECT_EQ(triggerCatalogue.back().key, "app.custom");
  EXPECT_EQ(triggerCatalogue.back().symbol, "app.badge");
  // The set drops duplicates, so its size reaches 32 only if no key is repeated. The views point
  // into the catalogue, which outlives the set.
  std::set<std::string_view> keys;
  for (const TlvTriggerCatalogueEntry& entry : triggerCatalogue) {
    EXPECT_FALSE(entry.symbol.empty()) << entry.key;
    keys.insert(entry.key);
  }
  EXPECT_EQ(keys.size(), 32u);
}

}  // namespace trigger_keys_test
