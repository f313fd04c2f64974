// The tab hand-over's order with recording steps, and what it leaves behind in
// the shared values and a real mixer.
#include "app/tab_handover.h"
#include "core/loudness_cache.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mixer/voice_mixer.h"
#include "support/log_capture.h"
#include "support/voice_mixer_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace tab_handover_test {
namespace {

// Runs tabHandover with its outside effects replaced by recorders, so a test can read back which
// steps ran and in which order. SetUp fills the global tabHandoverSteps, the tests set the shared
// player values and call the hand-over, and then compare calls, those values and the fixture's own
// mixer. TearDown puts back the globals that would leak into the next test.
class TabHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVENTabHandoverSteps& s = tabHandoverSteps;
    // The returned lambda copies name, since it runs long after record has returned.
    auto record = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
    s.stopVoiceMixer.fill(record("mixer stop"));
    s.stopMediaPlayer.fill(record("media"));
    s.ejectDJDeck.fill([this](const std::string& deck) { calls.push_back("eject " + deck); });
    s.clearDJDecks.fill(record("decks"));
    s.stopDeliveryStream.fill(record("stream"));
    s.stopDiskStreamer.fill(record("disk"));
    s.stopLiveLift.fill(record("lift"));
    s.stopReactAudition.fill(record("audition"));
    // Besides recording, this step resets the fixture's mixer, so the last test can look for
    // objects that are really gone.
    s.resetMixerObjects.fill([this] {
      calls.push_back("objects");
      mixer.resetObjects();
    });
    s.clearSpaceMonitorBalls.fill(record("balls"));
    s.resetLiveLoudness.fill(record("loudness"));
  }
  void TearDown() override {
    // The recorders capture this; fresh steps drop them before the fixture is destroyed.
    tabHandoverSteps = TALVENTabHandoverSteps{};
    streamingOn.store(false);
    currentTab = TALVENMainTab::welcome;
  }

  TALVENVoiceMixer mixer;
  std::vector<std::string> calls;
};

TEST_F(TabHandoverTest, StepsRunInOrderWithTheLeftTabsOwn) {
  const std::vector<std::string> common = {"lift", "audition", "objects", "balls", "loudness"};
  struct Case {
    TALVENMainTab from, to;
    bool streaming;
    std::vector<std::string> own;
  };
  // The own steps depend on the tab being left: create adds "disk" only while streaming is on,
  // whereas play adds "stream" even with it off.
  const std::vector<Case> cases = {
      {TALVENMainTab::welcome, TALVENMainTab::play, false, {}},
      {TALVENMainTab::play, TALVENMainTab::welcome, false, {"stream"}},
      {TALVENMainTab::create, TALVENMainTab::tools, true, {"disk"}},
      {TALVENMainTab::create, TALVENMainTab::tools, false, {}},
      {TALVENMainTab::dj, TALVENMainTab::welcome, false, {"eject a", "eject b", "decks"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(mainTabId(c.from) + " -> " + mainTabId(c.to) + " streaming " + std::to_string(c.streaming));
    calls.clear();
    currentTab = c.from;
    streamingOn.store(c.streaming);
    // Set to true before each case, so the check below tells leaving dj, which clears it, from the
    // other tabs, which must not touch it.
    djViewActive = true;
    std::vector<std::string> expected = {"mixer stop", "media"};
    // The own steps sit between the two stops and the common ones; leaving dj gives mixer stop,
    // media, eject a, eject b, decks, lift, audition, objects, balls, loudness.
    expected.insert(expected.end(), c.own.begin(), c.own.end());
    expected.insert(expected.end(), common.begin(), common.end());
    tabHandover(c.from, c.to);
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(currentTab.load(), c.to);
    EXPECT_EQ(djViewActive, c.from != TALVENMainTab::dj);
  }
}

TEST_F(TabHandoverTest, TheSameTabDoesNothingAndLogsNothing) {
  LogCapture log;
  currentTab = TALVENMainTab::create;
  // A real hand-over sets the time to 0, so a surviving 4.0 shows that nothing was reset.
  transportTime.store(4.0);
  tabHandover(TALVENMainTab::create, TALVENMainTab::create);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(transportTime.load(), 4.0);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(TabHandoverTest, LeavesTheMixerEmptyTheGainsNeutralAndOnlyStreamAndLivePositionsGone) {
  const auto slot = mixer.allocateObject();
  ASSERT_TRUE(slot.has_value());
  // Occupies the slot directly in the mixer's tables, so both the used flag and the key lookup
  // have something to lose.
  VoiceMixerTables::objects(mixer)[*slot].used = true;
  VoiceMixerTables::keyToObject(mixer)["trk_1"] = *slot;
  // "STR/x" and "SLa" must go, while "SX" shows that a leading S alone does not remove a key.
  trackPositions = {{"STR/x", {}}, {"SLa", {}}, {"SX", {}}, {"trk_1", {}}};
  playerGain.store(0.5f);
  playerLoudnessGain.store(2.0f);
  transportTime.store(12.0);
  for (auto& peak : avPeakLevels) peak.store(0.7f);
  playerSceneObjects = {"STR/x"};
  djDeckObjects["a"] = {{"DJ/a", 1, {}}};
  LogCapture log;
  currentTab = TALVENMainTab::dj;
  tabHandover(TALVENMainTab::dj, TALVENMainTab::welcome);
  EXPECT_TRUE(mixer.objectSlots().empty());
  for (const auto& object : VoiceMixerTables::objects(mixer)) EXPECT_FALSE(object.used);
  EXPECT_EQ(playerGain.load(), 1.0f);
  EXPECT_EQ(playerLoudnessGain.load(), 1.0f);
  EXPECT_EQ(transportTime.load(), 0.0);
  EXPECT_EQ(avPeakLevels[0].load() + avPeakLevels[1].load(), 0.0f);
  EXPECT_TRUE(playerSceneObjects.empty());
  EXPECT_TRUE(djDeckObjects.empty());
  std::vector<std::string> kept;
  for (const auto& [key, at] : trackPositions) kept.push_back(key);
  EXPECT_EQ(kept, (std::vector<std::string>{"SX", "trk_1"}));
  // Stops here on an empty log, because back() needs at least one line.
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines().back().find("tab handover dj -> welcome"), std::string::npos);
}

}  // namespace

}  // namespace tab_handover_test
