// The live lift's engine with a scripted input, a fake clock and a mixer of its
// own: the mode decision, arming and resync, settings ramps, the bed channel
// fallback, bypass, a 44.1 kHz source, and an ingest path that never allocates.
#include "core/player_state.h"
#include "live_lift_fixture.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <fstream>

namespace live_lift_test {

using lifttest::LiftHarness;

namespace {

// The newest `frames` frames of a ring, oldest first.
std::vector<float> newest(const TALVENLiveRingSet& set, int k, int64_t frames) {
  const TALVENLiveRing& ring = set.rings[size_t(k)];
  const int64_t to = ring.vt.load();
  std::vector<float> out;
  for (int64_t f = to - frames; f < to; ++f) out.push_back(ring.buf[size_t(f % set.ringFrames)]);
  return out;
}

float peakOf(const std::vector<float>& x) {
  float p = 0;
  for (const float v : x) p = std::max(p, std::fabs(v));
  return p;
}

}  // namespace

TEST_F(LiftHarness, AStereoSourceIsLiftedInto18SlotObjects) {
  start(2);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(liveNoContentEnd.load());
  probe(2, {0.3f, 0.3f});
  EXPECT_EQ(lift->mode(), TALVENLiveMode::lift);
  EXPECT_EQ(lift->liveChannels(), 2);
  ASSERT_NE(lift->rings(), nullptr);
  EXPECT_EQ(lift->rings()->count, 12);
  EXPECT_EQ(mixer->objectSlots().size(), 18u);
  const TALVENLiveGains gains = ituGains("front", TALVENLiveMix{}, lift->rig());
  for (const TALVENLiveSlot& slot : liftSlotTable()) {
    SCOPED_TRACE(slot.role);
    const auto* o = object("LIVE/" + slot.role);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->bedCh, slot.bedCh);
    EXPECT_EQ(o->playback.streamRing, lift->rings()->rings[size_t(slot.src)].buf.get());
    EXPECT_FLOAT_EQ(o->gain, gains.contains(slot.role) ? gains.at(slot.role) : 0.0f);
  }

  // The mixer starts once one prefill is written, from the main thread.
  EXPECT_EQ(feed(1024, 2, [](int64_t c, int64_t f) { return tones(c, f); }, 512, false), 0);
  runTimers();
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(feed(1024, 2, [](int64_t c, int64_t f) { return tones(c, f); }, 512, false), 0);
  runTimers();
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(lift->writePos(), 2048);
  EXPECT_EQ(lift->resyncs(), 0u);

  lift->stop();
  EXPECT_FALSE(liveNoContentEnd.load());
  EXPECT_TRUE(mixer->objectSlots().empty());
  EXPECT_EQ(consumer, nullptr);
  EXPECT_EQ(lift->rings(), nullptr);
}

TEST_F(LiftHarness, SixActiveChannelsOnEightSpeakersPassThrough) {
  TALVEN_RIG_SPEAKERS = lifttest::firstSpeakers(8);
  start(6);
  probe(6, std::vector<float>(6, 0.3f));
  EXPECT_EQ(lift->mode(), TALVENLiveMode::mch);
  EXPECT_EQ(mixer->objectSlots().size(), 6u);
  for (int k = 0; k < 6; ++k) {
    const auto* o = object("LIVE/mch." + lifttest::rig16()[size_t(k)].name);
    ASSERT_NE(o, nullptr) << k;
    EXPECT_EQ(o->bedCh, k + 1);
    EXPECT_FLOAT_EQ(o->gain, 1.0f);
  }
  const auto signal = [](int64_t c, int64_t f) { return tones(c, f); };
  EXPECT_EQ(feed(4096, 6, signal), 0);
  // Each ring holds its source channel as it came, from frame 0.
  const std::vector<float> ring2 = newest(*lift->rings(), 2, 4096);
  for (int64_t f = 0; f < 4096; ++f) ASSERT_EQ(ring2[size_t(f)], tones(2, 48000 + f)) << f;

  // A variant changes nothing here.
  lift->variant = "universe";
  lift->rampSettings(0);
  runTimers();
  EXPECT_FLOAT_EQ(object("LIVE/mch.L")->gain, 1.0f);
  EXPECT_TRUE(lift->lastGains().empty());
}

TEST_F(LiftHarness, ASilentFirstSecondIsLifted) {
  start(2);
  probe(2, {0.0f, 0.00005f});
  EXPECT_EQ(lift->mode(), TALVENLiveMode::lift);
  EXPECT_EQ(lift->liveChannels(), 0);
  EXPECT_EQ(mixer->objectSlots().size(), 18u);
}

TEST_F(LiftHarness, AStopDuringTheProbeLeavesTheQueuedDecisionIdle) {
  start(2);
  peaks = {0.3f, 0.3f};
  feed(48000, 2, [](int64_t c, int64_t f) { return tones(c, f); }, 512, false);
  lift->stop();
  lift->serviceRequests();
  runTimers();
  EXPECT_EQ(lift->mode(), TALVENLiveMode::probe);
  EXPECT_TRUE(mixer->objectSlots().empty());
  EXPECT_EQ(lift->rings(), nullptr);
}

TEST_F(LiftHarness, AWriterFarBehindThePlayheadResyncsOnePrefillAhead) {
  start(2);
  probe(2, {0.3f, 0.3f});
  const auto signal = [](int64_t c, int64_t f) { return tones(c, f); };
  feed(4096, 2, signal);
  EXPECT_EQ(lift->resyncs(), 0u);
  mixer->masterPlayhead.store(480000);
  feed(512, 2, signal, 512, false);
  EXPECT_EQ(lift->writePos(), 480000 + 1920);
  EXPECT_EQ(lift->resyncs(), 1u);
  // A writer more than four prefills ahead of a stalled reader resyncs too.
  feed(4 * 1920, 2, signal, 512, false);
  EXPECT_EQ(lift->resyncs(), 2u);
  // So does one less than the reader's block ahead: the reader would never find a whole block.
  mixer->lastBlockFrames.store(1024);
  mixer->masterPlayhead.store(lift->writePos() - 600);
  feed(512, 2, signal, 512, false);
  EXPECT_EQ(lift->resyncs(), 2u);  // 1,112 ahead
  mixer->masterPlayhead.store(lift->writePos() + 500);
  feed(512, 2, signal, 512, false);  // 12 ahead
  EXPECT_EQ(lift->resyncs(), 3u);
  EXPECT_EQ(lift->writePos(), mixer->masterPlayhead.load() + 1920);
}

TEST_F(LiftHarness, SettingsRampLinearlyFromTheLastCompletedRamp) {
  start(2);
  probe(2, {0.3f, 0.3f});
  const auto gainOf = [this](const char* role) { return object(std::string("LIVE/") + role)->gain; };
  // The first ramp: nothing completed before, so its first step sets the new gains.
  lift->variant = "surround";
  const TALVENLiveGains surround = ituGains("surround", lift->mix, lift->rig());
  lift->rampSettings(0);
  EXPECT_FLOAT_EQ(gainOf("rear.l"), surround.at("rear.l"));
  for (int step = 1; step < 13; ++step) runTimers();
  EXPECT_EQ(lift->lastGains().size(), 18u);

  lift->variant = "dome";
  const TALVENLiveGains dome = ituGains("dome", lift->mix, lift->rig());
  lift->rampSettings(0);
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE(step);
    const float t = float(step + 1) / 12;
    EXPECT_NEAR(gainOf("top.tm.l"), dome.at("top.tm.l") * t, 1e-6f);
    EXPECT_NEAR(gainOf("l"), surround.at("l") + (dome.at("l") - surround.at("l")) * t, 1e-6f);
    ASSERT_EQ(timers.size(), 2u);  // the ramp's next step, 25 ms on, beside the poll
    EXPECT_EQ(timers.back().first, 25);
    runTimers();
  }
  EXPECT_FLOAT_EQ(lift->lastGains().at("top.tm.l"), dome.at("top.tm.l"));
}

TEST_F(LiftHarness, ABedChannelBeyondTheRigIsPannedAndSaysSo) {
  TALVEN_RIG_SPEAKERS = lifttest::firstSpeakers(8);
  LogCapture log;
  start(2);
  probe(2, {0.3f, 0.3f});
  EXPECT_EQ(object("LIVE/top.tf.l")->bedCh, 0);
  EXPECT_EQ(object("LIVE/rear.l")->bedCh, 7);
  const auto lines = log.messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "⚠️ top.tf.l: bedCh 11 > Rig 8 — läuft über DBAP"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "🎚 Betriebsart LIFT [front]: 2 belegter Quellkanal → 18 Objekte"),
            lines.end());
}

TEST_F(LiftHarness, BypassLeavesSoundOnlyInTheDirectRings) {
  start(2);
  probe(2, {0.3f, 0.3f});
  lift->setBypass(true);
  feed(700 * 512, 2, [](int64_t c, int64_t f) { return tones(c, f); });
  EXPECT_EQ(lift->spreadGain(), 0.0f);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    const float peak = peakOf(newest(*lift->rings(), k, 512));
    if (k < 2)
      EXPECT_GT(peak, 0.1f);
    else
      EXPECT_EQ(peak, 0.0f);
  }
}

TEST_F(LiftHarness, A44100SourceKeepsItsPitchInTheRings) {
  start(2, 44100);
  const auto tone = [](int64_t, int64_t f) { return 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(f) / 44100)); };
  peaks = {0.5f, 0.5f};
  feed(44100, 2, tone, 441, false);
  runTimers();
  ASSERT_EQ(lift->mode(), TALVENLiveMode::lift);
  // Two seconds of the source become two seconds of rings at 48 kHz, behind
  // the few milliseconds of silence the converter starts with.
  EXPECT_EQ(feed(2 * 44100, 2, tone, 441), 0);
  EXPECT_NEAR(double(lift->writePos()), 96000.0 + 400.0, 400.0);
  EXPECT_EQ(lift->resyncs(), 0u);

  const std::string path = testenv::scratchFolder("live_lift") + "/ring0.f32";
  const std::vector<float> ring = newest(*lift->rings(), 0, 32768);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ring.data()),
                                              std::streamsize(ring.size() * sizeof(float)));
  std::string out;
  ASSERT_EQ(testenv::runPython("import numpy as np\n"
                               "x = np.fromfile('" + path + "', dtype='<f4')\n"
                               "s = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
                               "k = int(np.argmax(s))\n"
                               "d = 0.5 * (s[k-1] - s[k+1]) / (s[k-1] - 2 * s[k] + s[k+1])\n"
                               "print('%.3f' % ((k + d) * 48000.0 / len(x)))\n",
                               &out),
            0);
  EXPECT_NEAR(testenv::numberIn(out), 1000.0, 1.0);
}

}  // namespace live_lift_test
