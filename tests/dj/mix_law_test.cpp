// The crossfade law on a mixer: the gains it writes into the objects of two
// decks for curves, lanes, kills and deck gains, what it skips, and the
// throttle that lets at most one mix through per 1/30 s.
#include "dj/dj_engine.h"
#include "dj/mix_law.h"
#include "mixer/mixer_fixture.h"
#include "mixer/voice_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mix_law_test {

namespace {

class MixLawTest : public ::testing::Test {
 protected:
  void SetUp() override { mixer.setDefaultSpeakers(); }

  // A deck of the given (track key, group, base) entries, each track a stereo
  // pair of objects in the mixer, playing at the given deck gain.
  void addDeck(DJSlot slot, const std::vector<std::tuple<std::string, std::string, float>>& tracks,
               float gain) {
    TLVDJDeck deck;
    deck.slot = slot;
    deck.deck = TALVENDeck{};
    for (const auto& [key, group, base] : tracks) {
      for (const std::string& k : {key, key + "#R"}) {
        mixertest::addObject(mixer, k, mixertest::sine(440, 480, 0.1f));
        deck.deck->keys.push_back(k);
        if (!group.empty()) deck.groups[k] = group;
        if (base >= 0) deck.base[k] = base;
      }
    }
    deck.muted = gain == 0;
    deck.gain = gain;
    deck.userGain = gain;
    engine.decks[slot] = deck;
  }

  float gainOf(const std::string& key) {
    return mixer.object(mixer.objectSlots().at(key)).gain;
  }

  TALVENVoiceMixer mixer;
  double now = 100.0;
  TALVENDJEngine engine{{&mixer, nullptr, {}, [this] { return now; }}};
};

TEST_F(MixLawTest, ReferenceTableOfOneLane) {
  const DJGroupLane drums{"drums", 0.5f, 0.3f, false, false};
  const struct {
    float xfade;
    float t;
    float powerA, powerB, linearA, cutB;
  } rows[] = {
      {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},          {0.35f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
      {0.5f, 0.5f, 0.7071f, 0.7071f, 0.5f, 1.0f},    {0.575f, 0.75f, 0.3827f, 0.9239f, 0.25f, 1.0f},
      {0.65f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},         {0.9f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.xfade);
    EXPECT_NEAR(djLanePosition(row.xfade, drums.offset, drums.width), row.t, 1e-5);
    const DJLaneGainPair power = djLaneGains("power", {drums}, row.xfade);
    EXPECT_NEAR(power.a.at("drums"), row.powerA, 1e-4);
    EXPECT_NEAR(power.b.at("drums"), row.powerB, 1e-4);
    EXPECT_NEAR(djLaneGains("linear", {drums}, row.xfade).a.at("drums"), row.linearA, 1e-5);
    EXPECT_EQ(djLaneGains("cut", {drums}, row.xfade).b.at("drums"), row.cutB);
  }
  // Cut switches at t = 0.5 exactly; the quarter turn uses the single-precision constant.
  EXPECT_EQ(djDeckAGain("cut", 0.5f), 0.0f);
  EXPECT_EQ(djDeckBGain("cut", 0.5f), 1.0f);
  EXPECT_EQ(djDeckAGain("power", 1.0f), std::cos(3.1415925f * 0.5f));
  // Widths out of range, and curve names compared exactly.
  EXPECT_EQ(djLanePosition(0.505f, 0.5f, 0.01f), djLanePosition(0.505f, 0.5f, 0.02f));
  EXPECT_EQ(djLanePosition(0.7f, 0.5f, 1.5f), djLanePosition(0.7f, 0.5f, 1.0f));
  EXPECT_EQ(djLanePosition(0.7f, 0.5f, NAN), djLanePosition(0.7f, 0.5f, 1.0f));
  for (const char* curve : {"Linear", "CUT", ""}) {
    SCOPED_TRACE(curve);
    EXPECT_EQ(djDeckAGain(curve, 0.75f), djDeckAGain("power", 0.75f));
    EXPECT_EQ(djDeckBGain(curve, 0.75f), djDeckBGain("power", 0.75f));
  }
}

TEST_F(MixLawTest, ObjectGainsOfTwoDecks) {
  addDeck(DJSlot::a, {{"DJA0/kick", "drums", 1.0f}, {"DJA0/bass", "bass", 1.0f}, {"DJA0/pad", "", -1.0f}}, 0.8f);
  addDeck(DJSlot::b, {{"DJB1/kick", "drums", 1.0f}, {"DJB1/bass", "bass", 1.0f}, {"DJB1/loud", "atmo", 6.0f}}, 0.8f);
  const std::vector<DJGroupLane> lanes = {{"drums", 0.5f, 0.3f, false, false}, {"bass", 0.5f, 0.3f, true, false}};
  engine.setMix("power", lanes, 0.5f);
  EXPECT_NEAR(gainOf("DJA0/kick"), 0.8f * 0.7071f, 1e-4);
  EXPECT_NEAR(gainOf("DJA0/kick#R"), 0.8f * 0.7071f, 1e-4);
  EXPECT_NEAR(gainOf("DJB1/kick"), 0.8f * 0.7071f, 1e-4);
  EXPECT_EQ(gainOf("DJA0/bass"), 0.0f);  // killA
  EXPECT_NEAR(gainOf("DJB1/bass"), 0.8f * 0.7071f, 1e-4);
  EXPECT_FLOAT_EQ(gainOf("DJA0/pad"), 0.8f);  // no group, no base: atmo without a lane at base 1
  EXPECT_EQ(gainOf("DJB1/loud"), 4.0f);       // 0.8 × 6 clamped

  now += 1;
  engine.setMix("power", lanes, 0.0f);
  EXPECT_FLOAT_EQ(gainOf("DJA0/kick"), 0.8f);
  EXPECT_EQ(gainOf("DJB1/kick"), 0.0f);
  EXPECT_EQ(gainOf("DJA0/bass"), 0.0f);  // killed at every position
  now += 1;
  engine.setMix("power", lanes, 1.0f);
  EXPECT_EQ(gainOf("DJA0/bass"), 0.0f);
  EXPECT_FLOAT_EQ(gainOf("DJB1/bass"), 0.8f);

  // No lanes: deck gain × base.
  now += 1;
  engine.setMix("power", {}, 0.3f);
  EXPECT_FLOAT_EQ(gainOf("DJA0/kick"), 0.8f);
  EXPECT_FLOAT_EQ(gainOf("DJB1/kick"), 0.8f);
  // A stopped deck is silent.
  engine.decks[DJSlot::b].gain = 0;
  now += 1;
  engine.setMix("power", {}, 0.3f);
  EXPECT_EQ(gainOf("DJB1/kick"), 0.0f);
}

TEST_F(MixLawTest, EvictedAndUnusedObjectsAreSkipped) {
  addDeck(DJSlot::a, {{"DJA0/kick", "drums", 1.0f}, {"DJA0/gone", "drums", 1.0f}}, 1.0f);
  mixer.removeObject("DJA0/gone");
  mixer.removeObject("DJA0/gone#R");
  engine.decks[DJSlot::a].deck->keys.push_back("DJA0/mono");  // a key the mixer never held
  engine.setMix("linear", {{"drums", 0.5f, 1.0f, false, false}}, 0.25f);
  EXPECT_FLOAT_EQ(gainOf("DJA0/kick"), 0.75f);
  EXPECT_FALSE(mixer.hasObject("DJA0/gone"));
}

TEST_F(MixLawTest, ThrottleLetsOneMixThroughAndTheTimerTheLatest) {
  addDeck(DJSlot::a, {{"DJA0/kick", "drums", 1.0f}}, 1.0f);
  const auto lane = [](float offset) { return std::vector<DJGroupLane>{{"drums", offset, 0.02f, false, false}}; };
  // Crossfader 0.5 with the lane's centre far left or right: gain 0 or 1.
  engine.setMix("cut", lane(0.9f), 0.5f);
  EXPECT_EQ(gainOf("DJA0/kick"), 1.0f);
  EXPECT_FALSE(engine.mixTimerRunning());
  now += 0.01;
  engine.setMix("cut", lane(0.1f), 0.5f);
  now += 0.01;
  engine.setMix("cut", lane(0.9f), 0.5f);
  now += 0.01;
  engine.setMix("cut", lane(0.1f), 0.5f);
  EXPECT_EQ(gainOf("DJA0/kick"), 1.0f);  // held back
  EXPECT_TRUE(engine.mixTimerRunning());
  EXPECT_TRUE(engine.mixPending);
  engine.mixTick();
  EXPECT_EQ(gainOf("DJA0/kick"), 0.0f);  // the third request's values
  EXPECT_FALSE(engine.mixPending);
  EXPECT_TRUE(engine.mixTimerRunning());
  engine.mixTick();
  EXPECT_FALSE(engine.mixTimerRunning());
  // A request a period later goes through at once again.
  now += 1;
  engine.setMix("cut", lane(0.9f), 0.5f);
  EXPECT_EQ(gainOf("DJA0/kick"), 1.0f);
  EXPECT_FALSE(engine.mixTimerRunning());
}

// A busy event loop can hold the timer's tick back past the next request, which then goes
// through at once: what was held back is served by it and the tick stops the timer.
TEST_F(MixLawTest, ARequestThatGoesThroughBeforeTheTickLeavesNothingPending) {
  addDeck(DJSlot::a, {{"DJA0/kick", "drums", 1.0f}}, 1.0f);
  const auto lane = [](float offset) { return std::vector<DJGroupLane>{{"drums", offset, 0.02f, false, false}}; };
  engine.setMix("cut", lane(0.9f), 0.5f);
  now += 0.01;
  engine.setMix("cut", lane(0.1f), 0.5f);
  ASSERT_TRUE(engine.mixPending);
  now += 0.05;
  engine.setMix("cut", lane(0.1f), 0.5f);
  EXPECT_EQ(gainOf("DJA0/kick"), 0.0f);
  EXPECT_FALSE(engine.mixPending);
  engine.mixTick();
  EXPECT_FALSE(engine.mixTimerRunning());
}

}  // namespace

}  // namespace mix_law_test
