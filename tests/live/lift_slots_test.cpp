// The lift's slots and gain laws: variants, the ITU law and its check on the
// 16-speaker rig, the direct floor, a rig without the side speakers, and the
// pass-through slots of a multichannel source.
#include "live/lift_slots.h"
#include "lift_rig_fixture.h"
#include "mixer/speaker_gains.h"

#include <gtest/gtest.h>

namespace lift_slots_test {

namespace {

// Builds a live rig from a speaker list. Labels, positions and the gains returned later all keep
// the list's order, so gain i belongs to label i.
TALVENLiveRig liveRig(const std::vector<TALVENRigSpeaker>& speakers) {
  TALVENLiveRig rig;
  std::vector<TALVENPosition> positions;
  for (const TALVENRigSpeaker& s : speakers) {
    rig.labels.push_back(s.name);
    positions.push_back({s.x, s.y, s.z});
  }
  // Captures the positions by copy, because the function outlives this local vector once the rig
  // is returned.
  rig.gains = [positions](float x, float y, float z) {
    std::vector<float> gains(positions.size());
    speakerGainsInto(positions, x, y, z, 2.0f, 0.3f, CutZones{}, gains);
    return gains;
  };
  return rig;
}

// The 0.65 expected of l and r in "front" is 1 − 0.35, the first share taken from the direct
// signal.
const TALVENLiveMix kShares{0.35f, 0.15f, 0.1f};

}  // namespace

TEST(LiftSlots, UnknownVariantsGiveTheBaseMap) {
  // "front" itself has these levels, so an unknown or empty name behaves exactly like "front".
  const TALVENLiveGains base{{"l", 0}, {"r", 0}, {"mid", -12}, {"side.l", -3}, {"side.r", -3}};
  for (const char* name : {"front", "", "x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(variantLevels(name), base);
  }
  EXPECT_EQ(variantSlots("dome").size(), 9u);
  EXPECT_EQ(variantLevels("universe").size(), 15u);
  EXPECT_EQ(liftSlotTable().size(), 18u);
}

TEST(LiftSlots, TheITULawKeepsTheFoldAtUnityOnTheFullRig) {
  const TALVENLiveRig rig = liveRig(lifttest::rig16());
  const TALVENLiveGains front = ituGains("front", kShares, rig);
  EXPECT_NEAR(front.at("l"), 0.65f, 1e-6f);
  EXPECT_NEAR(front.at("r"), 0.65f, 1e-6f);
  // 0.35 / 0.494 is about 0.71, close to the 0.707 the ITU stereo fold gives a surround. The sides
  // thus bring back in the fold what l and r gave up.
  EXPECT_NEAR(front.at("side.l"), 0.494f, 0.001f);
  EXPECT_NEAR(front.at("side.r"), 0.494f, 0.001f);

  struct Case {
    const char* variant;
    const char* code;
  };
  // "deepdome" reports "lfe" although its level and residual are as good as the others', so the
  // code tells more than the fold's level.
  for (const Case& c : {Case{"front", "ok"}, Case{"surround", "ok"}, Case{"dome", "ok"}, Case{"deepdome", "lfe"}}) {
    SCOPED_TRACE(c.variant);
    const TALVENITUCheck check = ituCheck(c.variant, true, kShares, rig);
    EXPECT_EQ(check.code, c.code);
    EXPECT_NEAR(check.level, 1.0f, 1e-5f);
    EXPECT_NEAR(check.residual, 0.0f, 1e-5f);
  }
  EXPECT_EQ(ituCheck("universe", true, kShares, rig).code, "delay");
  // Without the law the plain levels fold louder than the source.
  EXPECT_GT(ituCheck("dome", false, kShares, rig).level, 1.1f);
  // Without speakers nothing is placed.
  EXPECT_TRUE(ituGains("front", kShares, TALVENLiveRig{}).empty());
  // An empty rig still reports "ok", with level 0, so the code alone does not show that anything
  // is placed.
  const TALVENITUCheck none = ituCheck("front", true, kShares, TALVENLiveRig{});
  EXPECT_EQ(none.code, "ok");
  EXPECT_EQ(none.level, 0.0f);
}

TEST(LiftSlots, TheDirectSlotsKeepTheFloorShare) {
  // The shares add up to 1.15, more than the whole signal. The direct slots stop at 0.05 instead
  // of reaching zero or going negative.
  const TALVENLiveGains dome = ituGains("dome", {0.9f, 0.15f, 0.1f}, liveRig(lifttest::rig16()));
  EXPECT_NEAR(dome.at("l"), 0.05f, 1e-6f);
  EXPECT_NEAR(dome.at("r"), 0.05f, 1e-6f);
}

TEST(LiftSlots, AGroupMissingFromTheRigKeepsItsPlainLevel) {
  // The first eight speakers end at Rrs, without wides or tops. With a fold of 0 no gain could
  // bring a share back, so the plain level stays.
  const TALVENLiveRig rig = liveRig(lifttest::firstSpeakers(8));
  const TALVENLiveSlot sideL = variantSlots("front")[3];
  ASSERT_EQ(sideL.role, "side.l");
  EXPECT_EQ(slotLeftFold(sideL, rig), 0.0f);
  const TALVENLiveGains gains = ituGains("front", kShares, rig);
  EXPECT_FLOAT_EQ(gains.at("side.l"), plainGains("front").at("side.l"));
  EXPECT_FLOAT_EQ(gains.at("side.r"), plainGains("front").at("side.r"));
}

TEST(LiftSlots, PassThroughSlotsFollowTheRigChannels) {
  // The limit of 6 drops channels 7 and 8. Sources count from 0 and bed channels from 1, so R is
  // source 1 on bed channel 2.
  const std::vector<TALVENLiveSlot> six = mchSlots(lifttest::firstSpeakers(8), 6);
  ASSERT_EQ(six.size(), 6u);
  for (size_t i = 0; i < six.size(); ++i) {
    EXPECT_EQ(six[i].role, "mch." + lifttest::rig16()[i].name);
    EXPECT_EQ(six[i].src, int(i));
    EXPECT_EQ(six[i].bedCh, int(i) + 1);
  }
  // Channels 3 and 2, in that order, with limit 2: only channel 2, read from source channel 1.
  const std::vector<TALVENRigSpeaker> two{{"B", 3, 0, 0, 0}, {"A", 2, 0, 0, 0}};
  const std::vector<TALVENLiveSlot> one = mchSlots(two, 2);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].role, "mch.A");
  EXPECT_EQ(one[0].src, 1);
  // Speakers on one channel keep their order.
  std::vector<TALVENRigSpeaker> same{{"x", 2, 0, 0, 0}, {"y", 1, 0, 0, 0}, {"z", 2, 0, 0, 0}};
  // y moves ahead on channel 1, while x and z share channel 2 and need a stable sort to stay in
  // order.
  sortRigSpeakersByChannel(same);
  EXPECT_EQ(same[0].name + same[1].name + same[2].name, "yxz");
}

}  // namespace lift_slots_test
