// A package made with Info-ZIP is opened, prepared, fed to the voice mixer and
// rendered offline: every track sounds on the rig channels its position (or its
// bed label) gives, and a keyframed track travels across the rig.
#include "engine/player_interface.h"
#include "engine_fixture.h"
#include "mixer/offline_render.h"
#include "mixer/physics_settings.h"

namespace enginetest::feed_render_test {
namespace {

constexpr float kAmplitude = 0.02f;  // small, so the mixer's soft clip stays linear

class FeedRenderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TALVEN_RIG_SPEAKERS = rig71();
    mixer().loadRig();
    // Without the distance law the levels show the panning alone.
    distanceRolloff = 0;
  }

  void TearDown() override {
    distanceRolloff = 1;
    EngineTest::TearDown();
  }

  // Plays the mixer from frame 0 with its transport ramp open.
  static RenderPlanes render(int64_t frames, const std::function<void(int64_t)>& beforeBlock = {}) {
    mixer().isPlaying = true;
    mixer().transportRamp = 1.0f;
    return renderOffline(mixer(), frames, 480, 16, beforeBlock);
  }

  // The amplitude of each of the 8 rig channels at a frequency.
  static std::vector<double> channelAmplitudes(const RenderPlanes& planes, double hz, size_t from, size_t count) {
    std::vector<double> a;
    for (size_t k = 0; k < 8; ++k) a.push_back(toneAmplitude(planes[k], hz, from, count));
    return a;
  }

  static void expectPanned(const RenderPlanes& planes, double hz, const TALVENPosition& p, float gain) {
    const std::vector<float> pan = rigPanGains(TALVEN_RIG_SPEAKERS, p.x, p.y, p.z, 0, 2.0f);
    const std::vector<double> measured = channelAmplitudes(planes, hz, 24000, 24000);
    for (size_t k = 0; k < 8; ++k)
      EXPECT_NEAR(measured[k], gain * kAmplitude * pan[k], 0.02 * gain * kAmplitude + 1e-6)
          << hz << " Hz on channel " << k + 1;
  }
};

TEST_F(FeedRenderTest, MonoStereoAndBedTracksLandOnTheirChannels) {
  const fs::path folder = packageFolder("scene");
  writeWav(folder / "tracks" / "mono.wav", {{500, kAmplitude}}, 48000);
  writeWav(folder / "tracks" / "pair.wav", {{700, kAmplitude}, {900, kAmplitude}}, 48000);
  writeWav(folder / "tracks" / "bed.wav", {{1100, kAmplitude}}, 48000);
  json mono = track("mono", "spatial_object", "tracks/mono.wav", 1.0f);
  mono["initial_position"] = {{"x", -1}, {"y", 0}, {"z", 1}};
  json pair = track("pair", "spatial_object", "tracks/pair.wav", 0.5f);
  pair["initial_position"] = {{"x", 0}, {"y", 0}, {"z", -2}};
  pair["spread"] = 1.0;
  json bed = track("bed", "bed", "tracks/bed.wav", 1.0f);
  bed["channel"] = "Lss";
  writeJsonFiles(folder, manifestJson("Scene", 1.0, 3), spatialJson(json::array({mono, pair, bed})));
  const fs::path archive = zipFolder(folder);
  ASSERT_EQ(testenv::run("unzip -tq '" + archive.string() + "' >/dev/null"), 0);

  // The editing project's bed map names the bed's label, as it does for every bed track.
  bedMap["bed"] = "Lss";
  int loaded = 0;
  onTrackLoaded.fill([&] { ++loaded; });
  ASSERT_TRUE(talvenOpen(archive.string()));
  ASSERT_TRUE(talvenPrepare());
  engine().feedVoiceMixer();
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(mixer().objectSlots().size(), 4u);
  EXPECT_EQ(mixer().maxFrames.load(), 48000);
  EXPECT_FALSE(logLinesWith("VoiceMixer gefuettert: 4 Buffer - Transport bereit").empty());

  const RenderPlanes planes = render(48000);
  expectPanned(planes, 500, {-1, 0, 1}, 1.0f);
  // The left channel of the spread pair behind the listener sits at x = +1, the right at x = -1.
  expectPanned(planes, 700, {1, 0, -2}, 0.5f);
  expectPanned(planes, 900, {-1, 0, -2}, 0.5f);
  const std::vector<double> bedLevels = channelAmplitudes(planes, 1100, 24000, 24000);
  for (size_t k = 0; k < 8; ++k)
    EXPECT_NEAR(bedLevels[k], k == 4 ? kAmplitude : 0.0, 0.02 * kAmplitude) << "bed on channel " << k + 1;
  for (size_t k = 8; k < 16; ++k) EXPECT_EQ(toneAmplitude(planes[k], 500, 0, 48000), 0.0) << k;

  // A second feed gives the same objects, not more.
  engine().feedVoiceMixer();
  EXPECT_EQ(mixer().objectSlots().size(), 4u);
}

TEST_F(FeedRenderTest, AKeyframedTrackTravelsAcrossTheRig) {
  const fs::path folder = packageFolder("travel");
  writeWav(folder / "tracks" / "mono.wav", {{500, kAmplitude}}, 96000);
  const json movement = {{"track_id", "mono"},
                         {"keyframes",
                          {{{"time", 0}, {"position", {{"x", -1}, {"y", 0}, {"z", 1}}}, {"interpolation", "linear"}},
                           {{"time", 1}, {"position", {{"x", 1}, {"y", 0}, {"z", 1}}}}}}};
  writeJsonFiles(folder, manifestJson("Travel", 2.0, 1),
                 spatialJson(json::array({track("mono", "spatial_object", "tracks/mono.wav")}),
                             json::array({movement})));
  ASSERT_TRUE(talvenOpen(zipFolder(folder).string()));
  ASSERT_TRUE(talvenPrepare());
  engine().feedVoiceMixer();

  // The time driver's tick: the transport time from the playhead, then the keyframe step.
  const RenderPlanes planes = render(48000, [](int64_t first) {
    transportTime = static_cast<double>(first) / 48000.0;
    onEngineTick();
  });
  // The mixer eases gains over a few blocks, so the levels trail the track a
  // little: judge tenths of a second, from left (channel 1) to right (channel 2).
  std::vector<double> leftOverRight;
  for (size_t from = 4800; from < 48000; from += 4800) {
    const std::vector<double> a = channelAmplitudes(planes, 500, from, 4800);
    leftOverRight.push_back(a[0] / a[1]);
  }
  EXPECT_GT(leftOverRight.front(), 5.0);
  EXPECT_LT(leftOverRight.back(), 0.2);
  for (size_t i = 1; i < leftOverRight.size(); ++i) EXPECT_LT(leftOverRight[i], leftOverRight[i - 1]) << i;
  EXPECT_NEAR(trackPositions.at("mono").x, 1.0f - 2.0f * 480 / 48000, 1e-4);
}

// A track at another rate plays at its own speed and pitch: one second of a
// 44.1 kHz tone lasts 48,000 mixer frames and keeps its frequency.
TEST_F(FeedRenderTest, ATrackAtAnotherRateKeepsItsSpeedAndPitch) {
  const fs::path folder = packageFolder("rate");
  fs::create_directories(folder / "tracks");
  ASSERT_EQ(testenv::run("sox -n -r 44100 -b 24 -c 1 '" + (folder / "tracks" / "tone.wav").string() +
                         "' synth 1 sine 1000 vol 0.02"),
            0);
  writeJsonFiles(folder, manifestJson("Rate", 1.0, 1),
                 spatialJson(json::array({track("tone", "spatial_object", "tracks/tone.wav")})));
  ASSERT_TRUE(talvenOpen(zipFolder(folder).string()));
  ASSERT_TRUE(talvenPrepare());
  const auto& buffer = engine().audioBuffers.at("tone");
  EXPECT_EQ(buffer->sampleRate, 48000);
  EXPECT_EQ(buffer->frameLength, 48000);
  engine().feedVoiceMixer();
  const RenderPlanes planes = render(48000);
  double atTone = 0, shifted = 0;
  for (size_t k = 0; k < 8; ++k) {
    atTone += toneAmplitude(planes[k], 1000, 12000, 24000);
    shifted += toneAmplitude(planes[k], 1000 * 48000.0 / 44100.0, 12000, 24000);
  }
  EXPECT_GT(atTone, 10 * shifted);
}

}  // namespace
}  // namespace enginetest::feed_render_test
