// Objects, keys, setters and the command list between main and render thread.
#include "core/player_state.h"
#include "mixer_fixture.h"
#include "support/voice_mixer_tables.h"

#include <algorithm>

namespace commands_test {

using namespace mixertest;

namespace {

class MixerCommands : public ::testing::Test {
 protected:
  std::unique_ptr<TALVENVoiceMixer> m = std::make_unique<TALVENVoiceMixer>();
};

TEST_F(MixerCommands, SettersReachTheKeyAndItsRightPartner) {
  const int32_t left = addObject(*m, "t1", nullptr);
  const int32_t right = addObject(*m, "t1#R", nullptr);
  const int32_t other = addObject(*m, "t2", nullptr);
  for (const auto& [gain, stored] : std::vector<std::pair<float, float>>{{5, 4}, {-1, 0}, {0.5f, 0.5f}}) {
    SCOPED_TRACE(gain);
    m->setGain("t1", gain);
    EXPECT_EQ(m->object(left).gain, stored);
    EXPECT_EQ(m->object(right).gain, stored);
    EXPECT_EQ(m->object(other).gain, 1.0f);
  }
  // A missing key still changes its partner.
  VoiceMixerTables::keyToObject(*m).erase("t1");
  m->setOffset("t1", 0.5);
  EXPECT_EQ(m->object(right).playback.offsetFrames, 24000);
  EXPECT_EQ(m->object(left).playback.offsetFrames, 0);
}

TEST_F(MixerCommands, SecondsBecomeTruncatedFramesAndCurveNamesBecomeCodes) {
  const int32_t s = addObject(*m, "a", nullptr);
  m->setTrim("a", -1.0, 0.0);
  EXPECT_EQ(m->object(s).playback.trimStartFrames, 0);
  EXPECT_EQ(m->object(s).playback.trimEndFrames, 0);
  m->setTrim("a", 0.00001, 2.5);  // 0.48 frames truncates to 0
  EXPECT_EQ(m->object(s).playback.trimStartFrames, 0);
  EXPECT_EQ(m->object(s).playback.trimEndFrames, 120000);
  using enum TALVENFadeCurve;
  const std::vector<std::pair<std::string, TALVENFadeCurve>> curves = {
      {"exp", exp}, {"log", log}, {"scurve", scurve}, {"linear", linear}, {"", linear}, {"Exp", linear}};
  for (const auto& [name, code] : curves) {
    SCOPED_TRACE(name);
    m->setFades("a", 0.01, -2.0, name, name);
    EXPECT_EQ(m->object(s).playback.fadeInCurve, code);
    EXPECT_EQ(m->object(s).playback.fadeOutCurve, code);
    EXPECT_EQ(m->object(s).playback.fadeInFrames, 480);
    EXPECT_EQ(m->object(s).playback.fadeOutFrames, 0);
  }
}

// Seeks make the drain observable: the playhead shows the last seek applied.
TEST_F(MixerCommands, DrainTakesFortyEightOrUnderABurstFiveHundredTwelvePerBlock) {
  struct Case {
    int pending;
    std::vector<int64_t> playheadAfterBlocks;
  };
  const std::vector<Case> cases = {
      {100, {48, 96, 100, 100}}, {200, {48, 96, 144, 192}}, {201, {201}}, {300, {300}},
      {1000, {512, 1000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pending);
    m->seek(0);
    block(*m, 64);
    ASSERT_EQ(m->masterPlayhead.load(), 0);
    for (int i = 1; i <= c.pending; ++i) m->seek(i);
    for (int64_t expected : c.playheadAfterBlocks) {
      block(*m, 64);
      EXPECT_EQ(m->masterPlayhead.load(), expected);
    }
  }
}

TEST_F(MixerCommands, SeekToANegativeFrameStopsAtZeroAndBadSlotsAreIgnored) {
  m->seek(5000);
  block(*m, 32);
  m->seek(-7);
  m->stopVoice(70000);
  m->stopVoice(-1);
  block(*m, 32);
  EXPECT_EQ(m->masterPlayhead.load(), 0);
}

TEST_F(MixerCommands, ObjectTableFillsToItsSizeAndReusesTheLowestFreedSlot) {
  for (int i = 0; i < mixerSlotCount; ++i) {
    const auto slot = m->allocateObject();
    ASSERT_TRUE(slot.has_value());
    ASSERT_EQ(*slot, i);
    VoiceMixerTables::objects(*m)[i].used = true;
    VoiceMixerTables::keyToObject(*m)["k" + std::to_string(i)] = i;
  }
  EXPECT_FALSE(m->allocateObject().has_value());
  m->removeObject("k40000");
  m->removeObject("k123");
  EXPECT_EQ(m->allocateObject(), 123);
  m->resetObjects();
  EXPECT_EQ(m->allocateObject(), 0);
  EXPECT_TRUE(m->objectSlots().empty());
  EXPECT_EQ(m->maxFrames.load(), 0);
}

TEST_F(MixerCommands, RestartAtPlayheadFadesInForAtLeastTenMilliseconds) {
  const auto content = ramp(48000);
  const int32_t s = addObject(*m, "a", content);
  m->updateAudibility();
  m->seek(12345);
  block(*m, 64);
  const std::vector<std::pair<double, int64_t>> cases = {{3, 480}, {10, 480}, {25, 1200}};
  for (const auto& [ms, frames] : cases) {
    SCOPED_TRACE(ms);
    m->restartAtPlayhead("a", ms);
    block(*m, 64);
    const auto& voice = m->voices()[m->object(s).voice];
    EXPECT_EQ(voice.playback.fadeInFrames, frames);
    EXPECT_EQ(voice.playback.offsetFrames, 12345);
    EXPECT_EQ(m->object(s).playback.offsetFrames, 12345);
  }
}

TEST_F(MixerCommands, FadesReachAPlayingVoiceOnlyWhenPushed) {
  const int32_t s = addObject(*m, "a", ramp(1000));
  m->updateAudibility();
  block(*m, 64);
  const auto& voice = m->voices()[m->object(s).voice];
  m->setFades("a", 0.1, 0.2, "log", "scurve");
  block(*m, 64);
  EXPECT_EQ(voice.playback.fadeInFrames, 0);
  m->pushFades(s);
  block(*m, 64);
  EXPECT_EQ(voice.playback.fadeInFrames, 4800);
  EXPECT_EQ(voice.playback.fadeOutFrames, 9600);
  EXPECT_EQ(voice.playback.fadeInCurve, TALVENFadeCurve::log);
  EXPECT_EQ(voice.playback.fadeOutCurve, TALVENFadeCurve::scurve);
}

// The player state's volumes are the ones the render thread reads: a volume set
// before a mixer exists is heard once it plays (stored clamped).
TEST_F(MixerCommands, VolumesSetBeforeTheMixerExistsAreHeard) {
  const auto peakOfCentreObject = [] {
    TALVENVoiceMixer mixer;
    addObject(mixer, "a", sine(1000, 4800, 0.01f));
    mixer.updateAudibility();
    playOpen(mixer);
    float peak = 0;
    for (int i = 0; i < 4; ++i) {
      const RenderPlanes out = block(mixer, 480);
      for (const auto& plane : out) for (float v : plane) peak = std::max(peak, std::abs(v));
    }
    return peak;
  };
  const float unity = peakOfCentreObject();
  ASSERT_GT(unity, 0.001f);
  struct Case {
    float master, mixerVolume, heard;
  };
  for (const Case c : {Case{0.5f, 1.0f, 0.5f}, Case{1.5f, 0.25f, 0.25f}, Case{1.0f, 3.0f, 2.0f}}) {
    SCOPED_TRACE(testing::Message() << c.master << " " << c.mixerVolume);
    talvenSetOutputVolume(c.master);
    talvenSetMixerVolume(c.mixerVolume);
    EXPECT_NEAR(peakOfCentreObject() / unity, c.heard, 0.01f);
  }
  talvenSetOutputVolume(1.0f);
  talvenSetMixerVolume(1.0f);
}

TEST_F(MixerCommands, LevelIsTheVoiceMeterOfTheKeysObject) {
  addObject(*m, "silent", nullptr);
  const int32_t s = addObject(*m, "loud", sine(1000, 48000, 0.5f));
  m->updateAudibility();
  EXPECT_EQ(m->level("silent"), 0.0f);
  EXPECT_EQ(m->level("missing"), 0.0f);
  playOpen(*m);
  block(*m, 512);
  EXPECT_NEAR(m->level("loud"), 0.5f, 1e-3f);
  EXPECT_GE(m->object(s).voice, 0);
}

}  // namespace

}  // namespace commands_test
