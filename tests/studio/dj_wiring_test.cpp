// The DJ decks as the root wires them: a loaded deck's balls reach the space
// monitor in the deck's colour through the monitor's colour rules, and leaving
// the DJ tab ejects both decks from the shared mixer.
#include "app/color_hex.h"
#include "app/headless_scene.h"
#include "app/tab_handover.h"
#include "dj/deck_viz.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_tab_view.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "scene3d/ball_colors.h"
#include "studio/dj_wiring.h"

#include <gtest/gtest.h>

namespace dj_wiring_test {

// Works on process-wide state (the shared engine and mixer, the current tab, the deck tables), so
// the last lines put back what a later test would otherwise inherit.
TEST(DJWiring, DeckBallsReachTheMonitorInTheDeckColourAndTheHandoverEjects) {
  HeadlessSpaceMonitor hub;
  wireDJ(hub);
  TALVENDJEngine& engine = djServices().engine;
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  const QString package = djtest::makePackage("wired.tlv", {{"k", "kick", {}, 2}, {"v", "vox"}});
  std::optional<std::string> result;
  engine.load(package, DJSlot::a, [&result](const std::string& key) { result = key; });
  // The load answers through its callback, so events are pumped until the callback has filled the
  // local it captures by reference.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
  ASSERT_EQ(*result, "");
  // Copied out while the deck is loaded, because the checks after the eject still need the key.
  const std::string key = engine.decks.at(DJSlot::a).deck->prefix + "k";
  ASSERT_TRUE(mixer.hasObject(key));
  ASSERT_EQ(hub.scene.order.size(), 2u);
  EXPECT_EQ(hub.scene.order[0], (std::pair<std::string, int64_t>{key, 1}));
  ASSERT_EQ(djDeckObjects["a"].size(), 2u);
  EXPECT_EQ(djDeckObjects["a"][0].key, key);
  // White goes in, so a rule that merely handed its argument back would fail the comparison.
  const TALVENColor colour = deckObjectColor(key, {1, 1, 1, 1}, 0);
  const TALVENColor deckColour = sceneColor(nsColorFromHex("16C6D9"));
  EXPECT_NEAR(colour.r, deckColour.r, 1e-3);
  EXPECT_NEAR(colour.g, deckColour.g, 1e-3);
  EXPECT_NEAR(colour.b, deckColour.b, 1e-3);
  EXPECT_EQ(deckObjectColorKey(key, 0), "adeck16C6D90");

  const TALVENMainTab was = currentTab.load();
  currentTab = TALVENMainTab::dj;
  // No events are pumped after this call, so the eject has to be complete when it returns.
  tabHandover(TALVENMainTab::dj, TALVENMainTab::play);
  EXPECT_FALSE(engine.isLoaded(DJSlot::a));
  EXPECT_FALSE(mixer.hasObject(key));
  EXPECT_FALSE(mixer.hasObject(key + "#R"));
  EXPECT_TRUE(hub.scene.order.empty());
  EXPECT_TRUE(djDeckObjects.empty());
  // An empty answer counts as owned, so only an explicit no passes.
  EXPECT_FALSE(deckBallRules.owns(key).value_or(true));
  TALVENStreamEngine::shared().stop();
  currentTab = was;
  // The monitor is a local of this test, so the global is cleared before it is destroyed.
  deckSpaceScene = nullptr;
}

}  // namespace dj_wiring_test
