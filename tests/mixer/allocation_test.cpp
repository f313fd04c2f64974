// Audibility, ranking, parking and assignment of voices.
#include "mixer_fixture.h"
#include "support/log_capture.h"
#include "support/voice_mixer_tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace allocation_test {

using namespace mixertest;

namespace {

class MixerAllocation : public ::testing::Test {
 protected:
  int linesContaining(const std::string& text) {
    int n = 0;
    for (const auto& line : log.lines()) n += line.find(text) != std::string::npos;
    return n;
  }
  std::unique_ptr<TALVENVoiceMixer> m = std::make_unique<TALVENVoiceMixer>();
  LogCapture log;  // after the mixer: its construction is not part of any test's lines
};

TEST_F(MixerAllocation, SoloMuteAndEnableDecideWhoIsHeard) {
  struct Case {
    bool soloA, muteA, soloB, enableB;
    bool audibleA, audibleB;
  };
  const std::vector<Case> cases = {
      {false, false, false, true, true, true},   {true, false, false, true, true, false},
      {true, true, false, true, false, false},   {false, false, false, false, true, false},
      {true, false, true, true, true, true},     {false, true, false, true, false, true},
  };
  const int32_t a = addObject(*m, "a", ramp(100));
  const int32_t b = addObject(*m, "b", ramp(100));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.soloA << c.muteA << c.soloB << c.enableB);
    m->setSolo("a", c.soloA);
    m->setMuted("a", c.muteA);
    m->setSolo("b", c.soloB);
    m->setEnabled("b", c.enableB);
    EXPECT_EQ(m->object(a).wantAudible, c.audibleA);
    EXPECT_EQ(m->object(b).wantAudible, c.audibleB);
    EXPECT_EQ(m->object(a).voice >= 0, c.audibleA);
    EXPECT_EQ(m->object(b).voice >= 0, c.audibleB);
  }
}

TEST_F(MixerAllocation, PriorityIsGainOverDistancePlusHalf) {
  const int32_t s = addObject(*m, "a", ramp(100), 3, 0, 4);
  m->updateAudibility();
  EXPECT_FLOAT_EQ(m->object(s).priority, 1.0f / 5.5f);
}

TEST_F(MixerAllocation, ParkedObjectKeepsItsPlaceAndGetsTheLowestFreeVoiceBack) {
  const int32_t a = addObject(*m, "a", ramp(100));
  const int32_t b = addObject(*m, "b", ramp(100), 0, 0, 0.1f);
  m->updateAudibility();
  // Higher priority ranks first: b (nearer) takes voice 0.
  EXPECT_EQ(m->object(b).voice, 0);
  EXPECT_EQ(m->object(a).voice, 1);
  block(*m, 64);
  EXPECT_TRUE(m->voices()[1].active.load());
  m->setMuted("a", true);
  EXPECT_EQ(m->object(a).voice, -1);
  EXPECT_EQ(m->voiceOwner()[1], -1);
  block(*m, 64);
  EXPECT_FALSE(m->voices()[1].active.load());
  m->setMuted("b", true);
  m->setMuted("a", false);
  EXPECT_EQ(m->object(a).voice, 0);
  EXPECT_EQ(linesContaining("VOICE-MOVE: 1x geparkt, 0x neu zugeteilt (budget=65536, cand=0)"), 1);
}

TEST_F(MixerAllocation, RingThatHasNotReachedThePlayheadWaits) {
  std::vector<float> ring(4800);
  std::atomic<int64_t> from{5000}, to{9000};
  const int32_t s = addObject(*m, "STR/a", nullptr);
  VoiceMixerTables::objects(*m)[s].playback.streamRing = ring.data();
  VoiceMixerTables::objects(*m)[s].playback.streamRingFrames = 4800;
  VoiceMixerTables::objects(*m)[s].playback.streamVF = &from;
  VoiceMixerTables::objects(*m)[s].playback.streamVT = &to;
  addObject(*m, "silent", nullptr);  // audible but nothing to play
  m->updateAudibility();
  EXPECT_EQ(m->object(s).voice, -1);
  EXPECT_EQ(m->object(m->objectSlots().at("silent")).voice, -1);
  EXPECT_EQ(linesContaining("  realloc: 1 Kandidaten, geparkt: 0x leerer Ring, 1x noch nicht dran"), 1);
  // The same counts again: no second summary line.
  m->reallocVoices();
  EXPECT_EQ(linesContaining("realloc:"), 1);
  from = 0;
  m->reallocVoices();
  EXPECT_GE(m->object(s).voice, 0);
  EXPECT_EQ(linesContaining("  realloc: 2 Kandidaten, geparkt: 0x leerer Ring, 0x noch nicht dran"), 1);
}

TEST_F(MixerAllocation, PassThatChangesNothingLogsNothing) {
  addObject(*m, "a", ramp(100));
  m->updateAudibility();
  const size_t lines = log.lines().size();
  m->reallocVoices();
  EXPECT_EQ(log.lines().size(), lines);
}

// An audible object with nothing to play is counted as assigned by every
// pass, so the number of VOICE-MOVE lines counts the passes.
TEST_F(MixerAllocation, RequestsWithinATenthOfASecondCoalesceIntoOnePass) {
  const int32_t s = addObject(*m, "empty", nullptr);
  m->setWantAudible(s, true);
  m->requestRealloc();
  m->requestRealloc();
  m->requestRealloc();
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(linesContaining("VOICE-MOVE: 0x geparkt, 1x neu zugeteilt"), 1);
  EXPECT_FALSE(m->reallocQueued);
}

TEST_F(MixerAllocation, RemovingObjectsFreesTheirVoicesAndReallocates) {
  for (int i = 0; i < 5; ++i) addObject(*m, "o" + std::to_string(i), ramp(100));
  m->updateAudibility();
  m->isPlaying = true;
  m->removeObjects({"o1", "o3", "missing"});
  EXPECT_TRUE(m->isPlaying.load());
  EXPECT_FALSE(m->hasObject("o1"));
  EXPECT_EQ(m->voiceOwner()[1], -1);
  EXPECT_EQ(m->voiceOwner()[3], -1);
  EXPECT_EQ(m->keptAliveCount(), 3u);
  // The samples stay alive until the render thread has applied the stops.
  EXPECT_EQ(m->retiredCount(), 2u);
  block(*m, 64);
  m->collectRetired();
  EXPECT_EQ(m->retiredCount(), 0u);
}

}  // namespace

}  // namespace allocation_test
