// With disk streaming the engine keeps only the open files and hands each
// track to the mixer as one or two objects playing rings of the disk streamer.
#include "engine/player_interface.h"
#include "core/partner_key.h"
#include "engine_fixture.h"
#include "mixer/offline_render.h"
#include "mixer/physics_settings.h"
#include "mixer/stream_engine.h"

namespace enginetest::stream_voices_test {
namespace {

class StreamVoicesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    streamingOn = true;
    TALVEN_RIG_SPEAKERS = rig71();
  }

  void TearDown() override {
    EngineTest::TearDown();
    TALVENStreamEngine::shared().stop();
  }

  static TALVENStreamEngine& streams() { return TALVENStreamEngine::shared(); }
  static const TALVENVoiceMixer::SoundObject& object(const std::string& key) {
    return mixer().object(mixer().objectSlots().at(key));
  }
};

TEST_F(StreamVoicesTest, EachTrackBecomesItsStreamedObjects) {
  const fs::path folder = packageFolder("stream");
  const std::vector<Tone> stereo = {{0, 0.1f}, {0, 0.2f}};
  writeWav(folder / "tracks" / "mono.wav", {{0, 0.1f}}, 4800);
  writeWav(folder / "tracks" / "pair.wav", stereo, 4800);
  writeWav(folder / "tracks" / "fold.wav", stereo, 4800);
  writeWav(folder / "tracks" / "stage.wav", stereo, 4800);
  writeWav(folder / "tracks" / "bed.wav", stereo, 4800);
  json mono = track("mono", "spatial_object", "tracks/mono.wav", 0.3f);
  mono["initial_position"] = {{"x", 1}, {"y", 0}, {"z", 2}};
  json pair = track("pair", "spatial_object", "tracks/pair.wav");
  pair["initial_position"] = {{"x", 0}, {"y", 0}, {"z", 2}};
  pair["spread"] = 0.5;
  json fold = track("fold", "spatial_object", "tracks/fold.wav");
  fold["fold_mono"] = true;
  json bed = track("bed", "bed", "tracks/bed.wav");
  bed["name"] = "Lss";
  bed["channel"] = "";
  writeJsonFiles(folder, manifestJson("Stream", 0.1, 5),
                 spatialJson(json::array({mono, pair, fold, track("stage", "stage", "tracks/stage.wav"), bed})));
  trackClipStarts["mono"] = 1.5;
  trackClipTrims["mono"] = {0.25, 0};
  trackClipTrims["pair"] = {0, 0.5};

  // The feed ends with the rig's own bed routing, which answers to the editing
  // project's bed map; here it only notes that it ran, so that the routing the
  // streamed voices make themselves can be seen.
  int rigRoutings = 0;
  engine().services.routeBeds = [&] { ++rigRoutings; };

  ASSERT_TRUE(talvenOpenDirectory(folder.string()));
  ASSERT_TRUE(talvenPrepare());
  EXPECT_EQ(engine().audioFiles.size(), 5u);
  EXPECT_TRUE(engine().audioBuffers.empty());
  EXPECT_TRUE(engine().playerNodes.empty());
  EXPECT_EQ(logLinesWith("s  streaming=true").size(), 5u);

  engine().feedVoiceMixer();
  EXPECT_FALSE(logLinesWith("FEED: streaming=true audioFiles=5 audioBuffers=0").empty());
  EXPECT_TRUE(streams().isRunning());
  EXPECT_EQ(rigRoutings, 1);

  using M = TALVENChannelMode;
  const std::map<std::string, M> modes = {{"mono", M::ch0},      {"pair", M::ch0},    {"pair#R", M::ch1},
                                          {"fold", M::foldSum},  {"stage", M::ch0},   {"stage#R", M::ch1},
                                          {"bed", M::foldSum}};
  for (const auto& [key, mode] : modes) {
    SCOPED_TRACE(key);
    const auto source = streams().source(key);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->mode, mode);
    EXPECT_EQ(source->ringFrames, 4 * 48000);
    EXPECT_TRUE(source->url.ends_with("/tracks/" + baseTrackKey(key) + ".wav"));
    const auto& o = object(key);
    EXPECT_EQ(o.playback.streamRing, source->ring());
    EXPECT_EQ(o.playback.streamVF, source->validFromBox());
    EXPECT_EQ(o.playback.streamVT, source->validToBox());
    EXPECT_EQ(o.playback.samples, nullptr);
    EXPECT_EQ(o.playback.frameCount, 4800);
    EXPECT_TRUE(o.playback.loop);
  }
  EXPECT_EQ(mixer().objectSlots().size(), modes.size());
  EXPECT_EQ(streams().sourceCount(), modes.size());

  // Offsets and trims reach the source in frames and the object through the mixer.
  EXPECT_EQ(streams().source("mono")->offsetFrames.load(), 72000);
  EXPECT_EQ(streams().source("mono")->trimStartFrames.load(), 12000);
  EXPECT_EQ(streams().source("mono")->trimEndFrames.load(), 0);
  EXPECT_EQ(streams().source("pair#R")->trimEndFrames.load(), 24000);
  // Folds use the fold law, as a fold of a buffer does.
  EXPECT_EQ(streams().source("bed")->foldGain.load(), foldGainOf(foldLawDB));
  EXPECT_EQ(streams().source("fold")->foldGain.load(), foldGainOf(foldLawDB));
  EXPECT_EQ(object("mono").playback.offsetFrames, 72000);

  // Positions: the stereo object's halves either side of it; gains: the stored volume.
  const TALVENSpreadPair p = spreadPositions(0, 0, 2, 0.5f);
  EXPECT_EQ((TALVENPosition{object("pair").x, object("pair").y, object("pair").z}), p.left);
  EXPECT_EQ((TALVENPosition{object("pair#R").x, object("pair#R").y, object("pair#R").z}), p.right);
  EXPECT_EQ((TALVENPosition{object("mono").x, object("mono").y, object("mono").z}), (TALVENPosition{1, 0, 2}));
  EXPECT_EQ(object("mono").gain, 0.3f);

  // Stage halves go to the rig's L and R, the bed to the channel its name gives.
  EXPECT_EQ(object("stage").bedCh, 1);
  EXPECT_EQ(object("stage#R").bedCh, 2);
  EXPECT_EQ(object("bed").bedCh, 5);
  EXPECT_EQ(object("mono").bedCh, 0);
}

// The disk streamer knows only the mixer's rate: a track at another rate plays
// from a converted buffer while the other tracks stream.
TEST_F(StreamVoicesTest, ATrackAtAnotherRatePlaysFromMemory) {
  const fs::path folder = packageFolder("mixed-rates");
  writeWav(folder / "tracks" / "native.wav", {{0, 0.1f}}, 4800);
  ASSERT_EQ(testenv::run("sox -n -r 44100 -c 1 '" + (folder / "tracks" / "cd.wav").string() +
                         "' synth 0.1 sine 1000 vol 0.1"),
            0);
  writeJsonFiles(folder, manifestJson("Rates", 0.1, 2),
                 spatialJson(json::array({track("native", "spatial_object", "tracks/native.wav"),
                                          track("cd", "spatial_object", "tracks/cd.wav")})));
  ASSERT_TRUE(talvenOpen(zipFolder(folder).string()));
  ASSERT_TRUE(talvenPrepare());
  EXPECT_FALSE(engine().audioBuffers.contains("native"));
  ASSERT_TRUE(engine().audioBuffers.contains("cd"));
  EXPECT_EQ(engine().audioBuffers.at("cd")->frameLength, 4800);
  engine().feedVoiceMixer();
  EXPECT_NE(object("native").playback.streamRing, nullptr);
  EXPECT_EQ(object("cd").playback.streamRing, nullptr);
  EXPECT_NE(object("cd").playback.samples, nullptr);
}

TEST_F(StreamVoicesTest, ChannelModeOfKeysThatHaveBuffers) {
  // Buffers exist while streaming when streaming was switched on after prepare.
  streamingOn = false;
  const fs::path folder = packageFolder("modes");
  writeWav(folder / "tracks" / "pair.wav", {{0, 0.1f}, {0, 0.2f}}, 480);
  writeWav(folder / "tracks" / "fold.wav", {{0, 0.1f}, {0, 0.2f}}, 480);
  writeWav(folder / "tracks" / "mono.wav", {{0, 0.1f}}, 480);
  json fold = track("fold", "spatial_object", "tracks/fold.wav");
  fold["fold_mono"] = true;
  writeJsonFiles(folder, manifestJson("Modes", 0.01, 3),
                 spatialJson(json::array({track("pair", "spatial_object", "tracks/pair.wav"), fold,
                                          track("mono", "spatial_object", "tracks/mono.wav")})));
  ASSERT_TRUE(talvenOpenDirectory(folder.string()));
  ASSERT_TRUE(talvenPrepare());
  using M = TALVENChannelMode;
  EXPECT_EQ(engine().streamChannelMode("pair", "pair"), M::ch0);
  EXPECT_EQ(engine().streamChannelMode("pair#R", "pair"), M::ch1);
  EXPECT_EQ(engine().streamChannelMode("fold", "fold"), M::foldSum);
  EXPECT_EQ(engine().streamChannelMode("mono", "mono"), M::ch0);
  EXPECT_EQ(engine().streamChannelMode("ghost", "ghost"), M::ch0);

  // A feed in that state plays each track once, from its buffer.
  streamingOn = true;
  engine().feedVoiceMixer();
  EXPECT_EQ(mixer().objectSlots().size(), 4u);
  EXPECT_NE(object("pair#R").playback.samples, nullptr);
  EXPECT_EQ(object("pair#R").playback.streamRing, nullptr);
}

// The same package played from disk streams and from memory sounds the same:
// mono and split objects, a stereo stage track (one of them at 44.1 kHz, which
// plays from its converted buffer either way) and a stereo bed, folded.
TEST_F(StreamVoicesTest, StreamedAndInMemoryPlaybackRenderAlike) {
  const fs::path folder = packageFolder("alike");
  writeWav(folder / "tracks" / "mono.wav", {{500, 0.02f}}, 48000);
  writeWav(folder / "tracks" / "pair.wav", {{700, 0.02f}, {900, 0.03f}}, 48000);
  writeWav(folder / "tracks" / "bed.wav", {{1100, 0.02f}, {1700, 0.04f}}, 48000);
  writeWav(folder / "tracks" / "stage.wav", {{300, 0.02f}, {400, 0.03f}}, 48000);
  ASSERT_EQ(testenv::run("sox -n -r 44100 -c 2 '" + (folder / "tracks" / "cd.wav").string() +
                         "' synth 1 sine 1300 sine 1900 remix 1v0.05 2v0.06"),
            0);
  json mono = track("mono", "spatial_object", "tracks/mono.wav", 0.8f);
  mono["initial_position"] = {{"x", -1}, {"y", 0.5}, {"z", 1}};
  json pair = track("pair", "spatial_object", "tracks/pair.wav", 0.6f);
  pair["initial_position"] = {{"x", 0.5}, {"y", 0}, {"z", -2}};
  pair["spread"] = 0.7;
  writeJsonFiles(folder, manifestJson("Alike", 1.0, 5),
                 spatialJson(json::array({mono, pair, track("bed", "bed", "tracks/bed.wav"),
                                          track("stage", "stage", "tracks/stage.wav"),
                                          track("cd", "stage", "tracks/cd.wav")})));
  const fs::path archive = zipFolder(folder);
  const auto setState = [] {
    TALVEN_RIG_SPEAKERS = rig71();
    bedMap["bed"] = "Lss";
    trackClipStarts["mono"] = 0.25;
  };
  setState();

  const auto play = [&](bool streaming) {
    streamingOn = streaming;
    EXPECT_TRUE(talvenOpen(archive.string()));
    EXPECT_TRUE(talvenPrepare());
    mixer().loadRig();
    engine().feedVoiceMixer();
    if (streaming) {
      std::vector<std::string> keys;
      for (const auto& [key, slot] : mixer().objectSlots()) keys.push_back(key);
      streams().prefill(keys);
      EXPECT_NE(object("stage#R").playback.streamRing, nullptr);
      EXPECT_EQ(object("cd#R").playback.streamRing, nullptr) << "the 44.1 kHz track's right half plays its converted buffer";
    }
    mixer().isPlaying = true;
    mixer().transportRamp = 1.0f;
    RenderPlanes planes = renderOffline(mixer(), 36000, 480);
    resetState();
    setState();
    return planes;
  };
  const RenderPlanes memory = play(false);
  const RenderPlanes streamed = play(true);
  for (size_t k = 0; k < 16; ++k)
    for (size_t i = 0; i < memory[k].size(); ++i)
      ASSERT_EQ(streamed[k][i], memory[k][i]) << "channel " << k + 1 << " frame " << i;
  // Both bed channels folded by the fold law onto Lss.
  const double fold = foldGainOf(foldLawDB);
  EXPECT_NEAR(toneAmplitude(memory[4], 1100, 24000, 12000), 0.02 * fold, 0.002);
  EXPECT_NEAR(toneAmplitude(memory[4], 1700, 24000, 12000), 0.04 * fold, 0.002);
  // The stage halves on L and R; the 44.1 kHz track's right half at its own pitch.
  EXPECT_NEAR(toneAmplitude(memory[0], 300, 24000, 12000), 0.02, 0.002);
  EXPECT_NEAR(toneAmplitude(memory[1], 400, 24000, 12000), 0.03, 0.002);
  EXPECT_NEAR(toneAmplitude(memory[1], 1900, 24000, 12000), 0.06, 0.003);
  EXPECT_LT(toneAmplitude(memory[0], 1900, 24000, 12000), 0.002);
  EXPECT_GT(toneAmplitude(memory[0], 500, 24000, 12000), 0.001);  // the clip starts at 0.25 s
}

}  // namespace
}  // namespace enginetest::stream_voices_test
