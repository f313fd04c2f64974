// The DJ deck engine on its own mixer and disk streamer: loads with their
// prefixes, groups and failures, the decks' balls, start, stop and gains, the
// slot suggestion, normalisation, eject, and a load that returns after the
// tab hand-over cleared the decks.
#include "core/loudness_cache.h"
#include "core/settings_mirrors.h"
#include "dj/deck_viz.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

namespace dj_engine_test {

namespace {

using djtest::Track;

class DJEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { mixer.setDefaultSpeakers(); }
  void TearDown() override {
    engine.eject(DJSlot::a);
    engine.eject(DJSlot::b);
    streams.stop();
    lufsNormalizeOn = false;
    lufsTargetLUFS = -14.0f;
    playerLoudnessGain = 1.0f;
  }

  // Loads and waits for the completion; its error key.
  std::string loadAndWait(const QString& package, DJSlot slot) {
    std::optional<std::string> result;
    engine.load(package, slot, [&result](const std::string& key) { result = key; });
    EXPECT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
    return result.value_or("timeout");
  }

  float gainOf(const std::string& key) {
    return mixer.object(mixer.objectSlots().at(key)).gain;
  }

  TALVENVoiceMixer mixer;
  TALVENStreamEngine streams{mixer};
  int plays = 0;
  TALVENDJEngine engine{{&mixer, &streams, [this] { ++plays; }, {}}};
};

TEST_F(DJEngineTest, LoadsGroupAndPublishTheDecksObjects) {
  const QString first = djtest::makePackage("Set One.tlv", {{"t1", "Tomato"},
                                                            {"t2", "Pad"},
                                                            {"trk_a8080c1d", "Pad"},
                                                            {"s", "Vocal lead", "stem.sub"},
                                                            {"u", "kick", "stem.unknown", 2}});
  LogCapture log;
  EXPECT_EQ(loadAndWait(first, DJSlot::a), "");
  ASSERT_TRUE(engine.isLoaded(DJSlot::a));
  const TLVDJDeck& a = engine.decks.at(DJSlot::a);
  EXPECT_EQ(a.deck->prefix, "DJA0/");
  EXPECT_EQ(a.title, "Set One");
  const std::map<std::string, std::string> groups = {
      {"DJA0/t1", "drums"}, {"DJA0/t2", "atmo"}, {"DJA0/trk_a8080c1d", "bass"}, {"DJA0/s", "bass"}, {"DJA0/u", "atmo"}};
  for (const auto& [key, group] : groups) {
    SCOPED_TRACE(key);
    EXPECT_EQ(a.groups.at(key), group);
    EXPECT_EQ(a.groups.at(key + "#R"), group);
  }
  // Stopped after the load: every object silent in the mixer.
  EXPECT_TRUE(a.muted);
  EXPECT_EQ(a.gain, 0.0f);
  EXPECT_EQ(a.userGain, 0.8f);
  ASSERT_EQ(a.deck->keys.size(), 6u);  // the stereo track's "#R" too
  for (const std::string& key : a.deck->keys) EXPECT_EQ(gainOf(key), 0.0f) << key;
  EXPECT_EQ(engine.loading.size(), 0u);
  EXPECT_EQ(log.startingWith("DJ a: "), std::vector<std::string>{"DJ a: 6 Objekte aus Set One.tlv"});

  // Its balls: numbered from 1, indexed from 0, pumped by the motion driver.
  ASSERT_EQ(djDeckObjects["a"].size(), 5u);
  EXPECT_EQ(djDeckObjects["a"][2], (TLVDeckObject{"DJA0/trk_a8080c1d", 3, {0, 0, 1}}));
  EXPECT_EQ(deckObjectIndex.at("DJA0/trk_a8080c1d"), 2);
  EXPECT_EQ(deckOfObjectKey.at("DJA0/u"), "a");
  EXPECT_EQ(playerSceneObjects.size(), 5u);

  // The next accepted load, into the other slot, takes the next serial.
  const QString drums = djtest::makePackage("Drums.TLV", {{"k1", "kick", {}, 2}, {"k2", "snare"}, {"k3", "hat"}});
  EXPECT_EQ(engine.groupObjectCount("drums", DJSlot::b), 0);
  EXPECT_EQ(loadAndWait(drums, DJSlot::b), "");
  EXPECT_EQ(engine.decks.at(DJSlot::b).deck->prefix, "DJB1/");
  EXPECT_EQ(engine.groupObjectCount("drums", DJSlot::b), 6);
  EXPECT_EQ(engine.groupObjectCount("drums", DJSlot::a), 2);
  EXPECT_EQ(playerSceneObjects.size(), 8u);

  // Eject: objects, stream sources and balls go.
  const size_t sources = streams.sourceCount();
  engine.eject(DJSlot::a);
  EXPECT_FALSE(engine.isLoaded(DJSlot::a));
  EXPECT_FALSE(mixer.hasObject("DJA0/t1"));
  EXPECT_FALSE(mixer.hasObject("DJA0/u#R"));
  EXPECT_EQ(streams.sourceCount(), sources - 6);
  EXPECT_TRUE(djDeckObjects["a"].empty());
  EXPECT_FALSE(deckOfObjectKey.contains("DJA0/t1"));
  EXPECT_EQ(playerSceneObjects.size(), 3u);
}

TEST_F(DJEngineTest, FailedLoadsKeepTheOldDeckAndUseTheirSerial) {
  const QString good = djtest::makePackage("good.tlv", {{"k", "kick"}});
  EXPECT_EQ(loadAndWait(good, DJSlot::a), "");
  EXPECT_EQ(engine.serial, 1);
  engine.setPlaying(DJSlot::a, true);

  // The extension first: nothing changes, not even the serial; even while busy.
  const QString zip = djtest::makePackage("other.zip", {{"k", "kick"}});
  engine.loading.insert(DJSlot::a);
  std::string key;
  engine.load(zip, DJSlot::a, [&key](const std::string& k) { key = k; });
  EXPECT_EQ(key, "dj_err_not_tlv");
  engine.load(good, DJSlot::a, [&key](const std::string& k) { key = k; });
  EXPECT_EQ(key, "dj_err_busy");
  EXPECT_EQ(engine.serial, 1);
  engine.loading.clear();

  // A file that does not unpack, and a package without a playable stem.
  const QString broken = QString::fromStdString(testenv::scratchFolder("dj_packages") + "/broken.tlv");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip archive");
  }
  EXPECT_EQ(loadAndWait(broken, DJSlot::a), "dj_err_unpack");
  const QString silent = djtest::makePackage("silent.tlv", {{"k", "kick", {}, 1, 1.0f, 0, 0, 1, false}});
  EXPECT_EQ(loadAndWait(silent, DJSlot::a), "dj_err_load");
  EXPECT_EQ(engine.serial, 3);
  EXPECT_TRUE(engine.loading.empty());
  ASSERT_TRUE(engine.isPlaying(DJSlot::a));  // the old deck plays on
  EXPECT_EQ(engine.decks.at(DJSlot::a).deck->prefix, "DJA0/");
  EXPECT_TRUE(mixer.hasObject("DJA0/k"));

  // A second load onto a slot being loaded is busy; the other slot proceeds.
  std::optional<std::string> first, second, other;
  engine.load(good, DJSlot::a, [&first](const std::string& k) { first = k; });
  engine.load(good, DJSlot::a, [&second](const std::string& k) { second = k; });
  engine.load(good, DJSlot::b, [&other](const std::string& k) { other = k; });
  EXPECT_EQ(second, "dj_err_busy");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return first && other; }));
  EXPECT_EQ(*first, "");
  EXPECT_EQ(*other, "");
  EXPECT_EQ(engine.decks.at(DJSlot::a).deck->prefix, "DJA3/");
  EXPECT_EQ(engine.decks.at(DJSlot::b).deck->prefix, "DJB4/");
  // The replaced deck left the mixer.
  EXPECT_FALSE(mixer.hasObject("DJA0/k"));
}

// A replacement none of whose stems the mixer takes (every slot is in use)
// is a failed load like a broken package: the deck it was to replace stays
// loaded and playing at its gain, and nothing of the new one is left behind.
TEST_F(DJEngineTest, AReplacementTheMixerCannotTakeLeavesTheOldDeckPlaying) {
  ASSERT_EQ(loadAndWait(djtest::makePackage("playing.tlv", {{"k", "kick", {}, 2}}), DJSlot::a), "");
  engine.setPlaying(DJSlot::a, true);
  engine.applyMix();
  const float gain = gainOf("DJA0/k");
  ASSERT_GT(gain, 0.0f);
  const size_t sources = streams.sourceCount();
  for (int i = 0; mixer.addObject("other/" + std::to_string(i), {}); ++i) {
  }
  EXPECT_EQ(loadAndWait(djtest::makePackage("next.tlv", {{"n", "bass"}, {"m", "vocal"}}), DJSlot::a), "dj_err_load");
  ASSERT_TRUE(engine.isPlaying(DJSlot::a));
  EXPECT_EQ(engine.decks.at(DJSlot::a).deck->prefix, "DJA0/");
  EXPECT_EQ(gainOf("DJA0/k"), gain);
  EXPECT_EQ(gainOf("DJA0/k#R"), gain);
  EXPECT_EQ(djDeckObjects["a"].size(), 1u);
  EXPECT_EQ(streams.sourceCount(), sources);
  EXPECT_FALSE(mixer.hasObject("DJA1/n"));
  EXPECT_TRUE(engine.loading.empty());
}

TEST_F(DJEngineTest, StartStopGainsAndSlotSuggestion) {
  const QString package = djtest::makePackage("play.tlv", {{"k", "kick", {}, 1, 0.5f}});
  EXPECT_EQ(engine.suggestSlot(), DJSlot::a);
  ASSERT_EQ(loadAndWait(package, DJSlot::a), "");
  engine.setGain(DJSlot::a, 1.7f);
  EXPECT_EQ(engine.decks.at(DJSlot::a).userGain, 1.0f);
  EXPECT_EQ(engine.decks.at(DJSlot::a).gain, 0.0f);  // stopped
  EXPECT_FALSE(engine.isPlaying(DJSlot::a));
  EXPECT_EQ(engine.suggestSlot(), DJSlot::a);
  engine.setPlaying(DJSlot::a, true);
  EXPECT_TRUE(engine.isPlaying(DJSlot::a));
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(engine.decks.at(DJSlot::a).gain, 1.0f);
  EXPECT_EQ(engine.suggestSlot(), DJSlot::b);
  engine.setGain(DJSlot::a, -0.2f);
  EXPECT_EQ(engine.decks.at(DJSlot::a).userGain, 0.0f);
  EXPECT_EQ(engine.decks.at(DJSlot::a).gain, 0.0f);
  engine.setGain(DJSlot::a, 0.6f);
  engine.applyMix();  // past the throttle of the gain changes above
  EXPECT_FLOAT_EQ(gainOf("DJA0/k"), 0.6f * 0.5f);

  ASSERT_EQ(loadAndWait(package, DJSlot::b), "");
  mixer.isPlaying = true;
  engine.setPlaying(DJSlot::b, true);
  EXPECT_EQ(plays, 1);  // the mixer plays already
  EXPECT_EQ(engine.suggestSlot(), DJSlot::a);  // both play
  engine.setPlaying(DJSlot::a, false);
  EXPECT_EQ(engine.decks.at(DJSlot::a).gain, 0.0f);
  EXPECT_EQ(engine.suggestSlot(), DJSlot::a);
  mixer.isPlaying = false;
  // A slot without a deck ignores all of it.
  engine.eject(DJSlot::b);
  engine.setPlaying(DJSlot::b, true);
  engine.setGain(DJSlot::b, 0.5f);
  EXPECT_FALSE(engine.isLoaded(DJSlot::b));
}

TEST_F(DJEngineTest, NormalisationGain) {
  const struct {
    std::optional<float> lufs;
    float outputGain;
    float want;
  } cases[] = {
      {-20.0f, 1.0f, std::pow(10.0f, 6.0f / 20.0f)},
      {-20.0f, 2.0f, std::pow(10.0f, 6.0f / 20.0f) / 2.0f},
      {-75.0f, 2.0f, 0.5f},
      {30.0f, 1.0f, 0.05f},
      {-40.0f, 0.0f, 8.0f / 0.001f},
      {std::nullopt, 2.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lufs.value_or(999));
    EXPECT_NEAR(deckNormalizationGain(c.lufs, -14.0f, c.outputGain), c.want, c.want * 1e-5);
  }
  // Through a load: the base gains carry the package's own normalisation.
  lufsNormalizeOn = true;
  playerLoudnessGain = 2.0f;
  const QString package = djtest::makePackage("loud.tlv", {{"k", "kick", {}, 1, 0.5f}}, {}, std::string(" -20\n"));
  ASSERT_EQ(loadAndWait(package, DJSlot::a), "");
  EXPECT_NEAR(engine.decks.at(DJSlot::a).base.at("DJA0/k"), 0.5f * std::pow(10.0f, 0.3f) / 2.0f, 1e-5);
  lufsNormalizeOn = false;
  ASSERT_EQ(loadAndWait(package, DJSlot::b), "");
  EXPECT_EQ(engine.decks.at(DJSlot::b).base.at("DJB1/k"), 0.5f);
}

TEST_F(DJEngineTest, ALoadReturningAfterTheHandoverInstallsNothing) {
  const QString package = djtest::makePackage("late.tlv", {{"k", "kick", {}, 2}});
  const size_t keys = mixer.objectSlots().size();
  std::optional<std::string> result;
  engine.load(package, DJSlot::a, [&result](const std::string& k) { result = k; });
  // The hand-over runs before the load's background part returns.
  engine.eject(DJSlot::a);
  engine.eject(DJSlot::b);
  engine.clearDJDecks();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, "dj_err_left");  // never the success of a load that installed nothing
  EXPECT_EQ(mixer.objectSlots().size(), keys);
  EXPECT_TRUE(engine.decks.empty());
  EXPECT_TRUE(engine.loading.empty());
  // The slot takes a new load at once.
  EXPECT_EQ(loadAndWait(package, DJSlot::a), "");
  EXPECT_EQ(engine.decks.at(DJSlot::a).deck->prefix, "DJA1/");
}

}  // namespace

}  // namespace dj_engine_test
