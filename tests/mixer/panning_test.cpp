// Speaker gains, cut zones, bed routing, the gain cache, yaw, delay and Doppler.
#include "mixer/physics_settings.h"
#include "mixer/shared_inputs.h"
#include "mixer/speaker_gains.h"
#include "mixer_fixture.h"
#include "support/voice_mixer_tables.h"

#include <fftw3.h>

#include <numeric>

namespace panning_test {

using namespace mixertest;

namespace {

float power(const std::vector<float>& g) {
  return std::inner_product(g.begin(), g.end(), g.begin(), 0.0f);
}

std::vector<float> targets(TALVENVoiceMixer& m, int32_t voice) {
  std::vector<float> g;
  for (int k = 0; k < 16; ++k) g.push_back(m.tgtGain(voice, k).load());
  return g;
}

class MixerPanning : public ::testing::Test {
 protected:
  void TearDown() override {
    rigCutX = 0;
    TALVEN_RIG_SPEAKERS.clear();
    listenerYaw = 0;
    currentTab = TALVENMainTab::welcome;
    physicsDelayOn = false;
    physicsDopplerOn = false;
    worldEnabled = false;
    worldScale = 5.0;
    distanceRolloff = 1.0f;
  }
  std::unique_ptr<TALVENVoiceMixer> m = std::make_unique<TALVENVoiceMixer>();
};

TEST_F(MixerPanning, SpeakerGainsHaveUnitPowerAndFavourTheNearestSpeaker) {
  ASSERT_EQ(m->speakers.size(), 12u);
  EXPECT_FLOAT_EQ(m->speakers[2].z, 2.0f);  // 90° lies toward +z
  EXPECT_FLOAT_EQ(m->speakers[8].y, 1.6f);
  const std::vector<TALVENPosition> positions = {
      {1, 0, 0}, {0, 0, 1}, {-0.3f, 0.2f, 0.4f}, {0, 5, 0}, {0, 0, 0}, {7, -3, 2}};
  for (const auto& p : positions) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    const auto g = m->speakerGains(p.x, p.y, p.z, 2.0f, 0.3f);
    EXPECT_NEAR(power(g), 1.0f, 1e-5f);
  }
  const auto g = m->speakerGains(1, 0, 0, 2.0f, 0.3f);
  EXPECT_EQ(std::max_element(g.begin(), g.end()) - g.begin(), 0);
  // Beyond one unit a source is pulled onto the unit sphere.
  EXPECT_EQ(m->speakerGains(0, 0, 3, 2, 0.3f), m->speakerGains(0, 0, 1, 2, 0.3f));
}

TEST_F(MixerPanning, CutZoneFadesTheSpeakersAcrossTheListener) {
  const auto ratio = [&](float x, int far, int near) {
    const auto g = m->speakerGains(x, 0, 0, 2, 0.3f);
    return g[far] / g[near];
  };
  // Speaker 5 (index 4) sits at x = -2, speaker 3 (index 2) at x ≈ 0 (never cut).
  const float open = ratio(0.9f, 4, 2);
  rigCutX = 1.0f;
  EXPECT_NEAR(ratio(0.9f, 4, 2) / open, std::cos(0.5 * M_PI / 2), 1e-4);
  EXPECT_EQ(m->speakerGains(1, 0, 0, 2, 0.3f)[4], 0.0f);
  EXPECT_NEAR(power(m->speakerGains(1, 0, 0, 2, 0.3f)), 1.0f, 1e-5f);
  rigCutX = 2.0f;
  const auto pulled = m->speakerGains(1.8f, 0, 0, 2, 0.3f);
  rigCutX = 0.0f;
  const auto uncut = m->speakerGains(1, 0, 0, 2, 0.3f);
  for (size_t i = 0; i < uncut.size(); ++i) EXPECT_NEAR(pulled[i], uncut[i], 1e-6f);
}

TEST_F(MixerPanning, BedObjectGoesToItsChannelAtObjectGainWithoutDelay) {
  currentTab = TALVENMainTab::create;
  physicsDelayOn = true;
  const int32_t s = addObject(*m, "bed", ramp(100), 0, 0, 2);
  VoiceMixerTables::objects(*m)[s].bedCh = 3;
  VoiceMixerTables::objects(*m)[s].gain = 0.7f;
  m->updateAudibility();
  const int32_t v = m->object(s).voice;
  std::vector<float> expected(16, 0.0f);
  expected[2] = 0.7f;
  EXPECT_EQ(targets(*m, v), expected);
  EXPECT_EQ(m->voices()[v].delayFrames.load(), 0);
}

TEST_F(MixerPanning, SmallMovesKeepTheGainsUntilTheRigChanges) {
  const int32_t s = addObject(*m, "a", ramp(100), 1, 0, 0);
  m->updateAudibility();
  const int32_t v = m->object(s).voice;
  m->setPosition("a", 0.5f, 0, 0.5f);
  const auto before = targets(*m, v);
  m->setPosition("a", 0.504f, 0.004f, 0.496f);
  EXPECT_EQ(targets(*m, v), before);
  m->setPosition("a", 0.51f, 0, 0.5f);
  EXPECT_NE(targets(*m, v), before);
  const auto moved = targets(*m, v);
  TALVEN_RIG_SPEAKERS = {{"R", 2, 1, 0, 0}, {"L", 1, -1, 0, 0}};
  m->loadRig();
  ASSERT_EQ(m->rigSpeakersSorted.front().name, "L");
  m->setPosition("a", 0.51f, 0, 0.5f);
  const auto rig = targets(*m, v);
  EXPECT_NE(rig, moved);
  const auto expected = rigPanGains(m->rigSpeakersSorted, 0.51f, 0, 0.5f, 0, 2);
  EXPECT_FLOAT_EQ(rig[0], expected[0]);
  EXPECT_FLOAT_EQ(rig[1], expected[1]);
  EXPECT_GT(rig[1], rig[0]);  // the source is on the right
  // The smaller rig leaves nothing on the outputs it no longer has.
  for (size_t i = 2; i < rig.size(); ++i) EXPECT_EQ(rig[i], 0.0f) << "channel " << i;
}

// Switching the delay on re-sends every position unchanged; that must apply it.
TEST_F(MixerPanning, PhysicsSwitchesReachObjectsThatStandStill) {
  currentTab = TALVENMainTab::create;
  const int32_t s = addObject(*m, "a", ramp(100), 0, 0, 2);
  m->updateAudibility();
  const auto& voice = m->voices()[m->object(s).voice];
  m->setPosition("a", 0, 0, 2);
  EXPECT_EQ(voice.delayFrames.load(), 0);
  physicsDelayOn = true;
  m->setPosition("a", 0, 0, 2);
  EXPECT_EQ(voice.delayFrames.load(), 1399);
  worldScale = 1.0;
  m->setPosition("a", 0, 0, 2);
  EXPECT_EQ(voice.delayFrames.load(), 279);
  currentTab = TALVENMainTab::play;
  m->setPosition("a", 0, 0, 2);
  EXPECT_EQ(voice.delayFrames.load(), 0);
}

TEST_F(MixerPanning, ListenerYawTurnsTheSceneBeforePanning) {
  listenerYaw = static_cast<float>(M_PI / 2);
  const int32_t s = addObject(*m, "a", ramp(100), 1, 0, 0);
  m->updateAudibility();
  const auto turned = targets(*m, m->object(s).voice);
  const auto front = m->speakerGains(0, 0, 1, 2, 0.3f);
  for (size_t i = 0; i < front.size(); ++i) EXPECT_NEAR(turned[i], front[i], 1e-6f);
}

TEST_F(MixerPanning, StereoKeyTakesTheLeftAndItsPartnerTheRightPosition) {
  const int32_t l = addObject(*m, "s", ramp(10));
  const int32_t r = addObject(*m, "s#R", ramp(10));
  m->setPositionStereo("s", 0, 0, -2, 1);
  EXPECT_EQ(m->object(l).x, 1.0f);
  EXPECT_EQ(m->object(r).x, -1.0f);
  EXPECT_EQ(m->object(l).spread, 0.0f);
  const int32_t mono = addObject(*m, "m", ramp(10));
  m->setPositionStereo("m", 0.2f, 0, 1, 0.4f);
  EXPECT_EQ(m->object(mono).spread, 0.4f);
  EXPECT_EQ(m->object(mono).x, 0.2f);
}

// An impulse at a distance arrives worldScale·d/343·48000 frames late, in the
// create tab only.
TEST_F(MixerPanning, PropagationDelayIsTheDistanceAtTheSpeedOfSound) {
  physicsDelayOn = true;
  distanceRolloff = 0;
  struct Case {
    TALVENMainTab tab;
    double scale;
    float distance;
    int64_t frames;
  };
  const std::vector<Case> cases = {
      {TALVENMainTab::create, 5.0, 2.0f, 1399}, {TALVENMainTab::create, 1.0, 3.0f, 419},
      {TALVENMainTab::create, 5.0, 0.0f, 0}, {TALVENMainTab::play, 5.0, 2.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.tab) << " " << c.scale << " " << c.distance);
    m = std::make_unique<TALVENVoiceMixer>();
    currentTab = c.tab;
    worldScale = c.scale;
    auto click = std::make_shared<std::vector<float>>(10, 0.0f);
    (*click)[0] = 0.5f;
    const int32_t s = addObject(*m, "a", click, 0, 0, c.distance);
    VoiceMixerTables::objects(*m)[s].playback.offsetFrames = 100;
    m->updateAudibility();
    const int64_t expected =
        static_cast<int64_t>(c.tab == TALVENMainTab::create ? c.scale * c.distance / 343.0 * 48000.0 : 0);
    EXPECT_EQ(expected, c.frames);
    EXPECT_EQ(m->voices()[m->object(s).voice].delayFrames.load(), c.frames);
    playOpen(*m);
    const RenderPlanes out = renderOffline(*m, 2048, 256);
    std::vector<float> sum(2048, 0.0f);
    for (const auto& plane : out)
      for (size_t j = 0; j < sum.size(); ++j) sum[j] += std::fabs(plane[j]);
    const auto peak = std::max_element(sum.begin(), sum.end()) - sum.begin();
    EXPECT_EQ(peak, 100 + c.frames);
  }
}

// Frequency of the strongest FFT bin, refined by a parabola through its
// neighbours. The first `windowed` samples (all by default) are Hann-windowed;
// the rest is zero padding, for a finer grid.
double dominantHz(const std::vector<float>& x, size_t windowed = 0) {
  const int n = static_cast<int>(x.size());
  const int w = windowed > 0 ? static_cast<int>(windowed) : n;
  std::vector<float> in(x);
  for (int i = 0; i < n; ++i)
    in[i] *= i < w ? static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (w - 1))) : 0.0f;
  std::vector<fftwf_complex> spectrum(static_cast<size_t>(n / 2 + 1));
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data(), spectrum.data(), FFTW_ESTIMATE);
  fftwf_execute(plan);
  fftwf_destroy_plan(plan);
  std::vector<double> mag(spectrum.size());
  for (size_t i = 0; i < mag.size(); ++i)
    mag[i] = std::log(std::hypot(spectrum[i][0], spectrum[i][1]) + 1e-20);
  const size_t k = std::max_element(mag.begin() + 1, mag.end() - 1) - mag.begin();
  const double shift = 0.5 * (mag[k - 1] - mag[k + 1]) / (mag[k - 1] - 2 * mag[k] + mag[k + 1]);
  return (static_cast<double>(k) + shift) * 48000.0 / n;
}

// A 1 kHz source moving toward the listener at v m/s is heard at 1000·(1 + v/343) Hz.
TEST_F(MixerPanning, MovingSourceShiftsItsPitchByTheDopplerRatio) {
  currentTab = TALVENMainTab::create;
  worldEnabled = true;
  physicsDopplerOn = true;
  distanceRolloff = 0;
  for (double v : {-40.0, 10.0, 34.3, 80.0}) {
    SCOPED_TRACE(v);
    m = std::make_unique<TALVENVoiceMixer>();
    const double startM = 200.0;
    addObject(*m, "tone", sine(1000, 3 * 48000, 0.1f), 0, 0, static_cast<float>(startM / worldScale));
    m->updateAudibility();
    m->maxFrames = 1 << 30;
    playOpen(*m);
    const RenderPlanes out = renderOffline(*m, 2 * 48000, 512, 16, [&](int64_t first) {
      const double metres = startM - v * static_cast<double>(first) / 48000.0;
      m->setPosition("tone", 0, 0, static_cast<float>(metres / worldScale));
    });
    std::vector<float> mix(65536, 0.0f);
    for (const auto& plane : out)
      for (size_t j = 0; j < mix.size(); ++j) mix[j] += plane[24000 + j];
    EXPECT_NEAR(dominantHz(mix), 1000.0 * (1.0 + v / 343.0), 1000.0 * (1.0 + v / 343.0) * 0.005);
  }
}

// A source moving slowly, in steps below the panning threshold, keeps a steady
// pitch: its delay follows every update rather than jumping when the panning
// is recomputed. The frequency of every block stays within 0.1 % of the others.
TEST_F(MixerPanning, SlowDopplerMovesKeepAConstantPitch) {
  currentTab = TALVENMainTab::create;
  worldEnabled = true;
  physicsDopplerOn = true;
  distanceRolloff = 0;
  constexpr int kBlock = 512;
  const float stepPerBlock = 0.002f;  // scene units: under the 0.005 threshold, about 0.94 m/s
  addObject(*m, "tone", sine(1000, 4 * 48000, 0.1f), 0, 0, 2.0f);
  m->updateAudibility();
  m->maxFrames = 1 << 30;
  playOpen(*m);
  const RenderPlanes out = renderOffline(*m, 3 * 48000, kBlock, 16, [&](int64_t first) {
    m->setPosition("tone", 0, 0, 2.0f + stepPerBlock * static_cast<float>(first / kBlock));
  });
  std::vector<float> mix(out[0].size(), 0.0f);
  for (const auto& plane : out)
    for (size_t j = 0; j < mix.size(); ++j) mix[j] += plane[j];
  double low = 1e9, high = 0;
  for (size_t b = 48000 / kBlock + 1; (b + 1) * kBlock <= mix.size(); ++b) {
    std::vector<float> block(65536, 0.0f);
    std::copy(mix.begin() + long(b * kBlock), mix.begin() + long((b + 1) * kBlock), block.begin());
    const double hz = dominantHz(block, kBlock);
    low = std::min(low, hz);
    high = std::max(high, hz);
  }
  const double receding = 1000.0 / (1.0 + stepPerBlock * worldScale / (kBlock / 48000.0) / 343.0);
  EXPECT_NEAR((low + high) / 2, receding, 1.0);
  EXPECT_LT((high - low) / low, 0.001) << low << " … " << high << " Hz";
}

// An object that takes over a voice slot another object used (with Doppler and
// delay on) starts on it exactly as it would on a slot nobody used: no delay
// ramp and no panning cache of the previous owner.
TEST_F(MixerPanning, AVoiceSlotTakenOverPlaysAsAFreshOne) {
  currentTab = TALVENMainTab::create;
  worldEnabled = true;
  physicsDopplerOn = true;
  physicsDelayOn = true;
  constexpr int kBlock = 256;
  const auto content = sine(700, 48000, 0.1f);
  const auto renderNewcomer = [&](TALVENVoiceMixer& mixer) {
    // Its first blocks, moving to where the previous owner last stood.
    RenderPlanes out = renderOffline(mixer, 8 * kBlock, kBlock, 16, [&](int64_t first) {
      if (first == 2 * kBlock) mixer.setPosition("new", 2.003f, 0, 0.002f);
    });
    return out;
  };
  for (const char* handover : {"mute", "solo", "remove"}) {
    SCOPED_TRACE(handover);
    TALVENVoiceMixer used;
    used.maxFrames = 1 << 30;
    addObject(used, "old", ramp(48000), 0, 0, 0.5f);
    used.updateAudibility();
    playOpen(used);
    // The old owner moves away fast: a long delay and a Doppler ramp under way.
    renderOffline(used, 20 * kBlock, kBlock, 16, [&](int64_t first) {
      used.setPosition("old", 2.0f * float(first) / (20.0f * kBlock), 0, 0);
    });
    used.setPosition("old", 2.0f, 0, 0);
    renderOffline(used, kBlock, kBlock);
    addObject(used, "new", content, 0, 0, 1.0f);
    if (std::string(handover) == "mute") {
      used.setMuted("old", true);
    } else if (std::string(handover) == "solo") {
      used.setSolo("new", true);
    } else {
      used.removeObject("old");
      used.updateAudibility();
    }
    const int32_t slot = used.object(used.objectSlots().at("new")).voice;
    ASSERT_EQ(slot, 0) << "the newcomer takes the old owner's slot";

    TALVENVoiceMixer fresh;
    fresh.maxFrames = 1 << 30;
    fresh.seek(used.masterPlayhead.load());
    addObject(fresh, "new", content, 0, 0, 1.0f);
    fresh.updateAudibility();
    playOpen(fresh);
    const RenderPlanes expected = renderNewcomer(fresh);
    const RenderPlanes got = renderNewcomer(used);
    for (size_t k = 0; k < 16; ++k)
      for (size_t j = 0; j < got[k].size(); ++j) ASSERT_EQ(got[k][j], expected[k][j]) << "channel " << k << " frame " << j;
  }
}

}  // namespace

}  // namespace panning_test
