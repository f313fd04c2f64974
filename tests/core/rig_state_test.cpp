/*
 * Drives the mute and dim commands of the rig and checks the global state they leave, along with
 * how often they call the hook that applies the speaker matrix. Muted speakers are bits of one
 * 64-bit mask, with channel n at bit n − 1. As this state outlives a test, the fixture resets it
 * before each one.
 */
#include "core/rig_state.h"

#include <gtest/gtest.h>

namespace rig_state_test {
namespace {

class RigState : public testing::Test {
 protected:
  void SetUp() override {
    TALVEN_RIG_SPEAKERS.clear();
    mutedSpeakers = 0;
    outputMuted = false;
    outputDimmed = false;
    dimLevelDB = -10.0f;
    applySpeakerMatrixHook.fill([this] { ++applied; });
  }
  // The closure in the hook holds this fixture's address, so it has to go before the fixture does.
  void TearDown() override { applySpeakerMatrixHook.clear(); }
  int applied = 0;
};

}  // namespace

TEST_F(RigState, ToggleSpeakerMute) {
  struct Step {
    int64_t channel;
    bool mutedAfter;
    uint64_t mask;
  };
  // The rows build on one another: the mask left by one is the start of the next.
  const Step steps[] = {
      {3, true, 0b100},   {3, false, 0},     {1, true, 0b1},      {64, true, 0x8000000000000001},
      {3, true, 0x8000000000000005},  // a channel no speaker has is kept for later
      {0, false, 0x8000000000000005},  {65, false, 0x8000000000000005}, {-1, false, 0x8000000000000005},
      {64, false, 0b101},
  };
  int operations = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.channel);
    EXPECT_EQ(talvenToggleSpeakerMute(s.channel), s.mutedAfter);
    EXPECT_EQ(mutedSpeakers.load(), s.mask);
    EXPECT_EQ(isSpeakerMuted(s.channel), s.mutedAfter);
    // Channels outside 1 to 64 leave the mask alone but still call the hook.
    EXPECT_EQ(applied, ++operations);
  }
}

TEST_F(RigState, MuteAllFollowsTheRig) {
  talvenToggleSpeakerMute(9);
  talvenMuteAllSpeakers();  // empty rig: the set becomes empty
  EXPECT_EQ(mutedSpeakers.load(), 0u);
  // Channels 1, 2 and 5 set bits 0, 1 and 4; channel 70 has no bit in the mask and is passed over.
  TALVEN_RIG_SPEAKERS = {{"L", 1, 0, 0, 1}, {"R", 2, 0, 0, 1}, {"Ls", 5, 0, 0, 0}, {"X", 70, 0, 0, 0}};
  talvenMuteAllSpeakers();
  EXPECT_EQ(mutedSpeakers.load(), 0b10011u);
  EXPECT_TRUE(isSpeakerMuted(5));
  EXPECT_FALSE(isSpeakerMuted(3));
  talvenUnmuteAllSpeakers();
  EXPECT_EQ(mutedSpeakers.load(), 0u);
  EXPECT_EQ(applied, 4);
}

TEST_F(RigState, OutputMuteDimAndLevel) {
  EXPECT_TRUE(toggleOutputMute());
  EXPECT_TRUE(outputMuted.load());
  EXPECT_FALSE(toggleOutputMute());
  EXPECT_EQ(applied, 2);
  setDimLevelDB(-20);  // dim off: stored, nothing to re-apply
  EXPECT_EQ(applied, 2);
  EXPECT_EQ(dimLevelDB.load(), -20.0f);
  EXPECT_TRUE(toggleOutputDim());
  setDimLevelDB(-6);
  // Two calls came from the mute toggles, one from switching dim on and one from the new level
  // while dim was active.
  EXPECT_EQ(applied, 4);
  EXPECT_FALSE(toggleOutputDim());
  EXPECT_FALSE(outputDimmed.load());
}

}  // namespace rig_state_test
