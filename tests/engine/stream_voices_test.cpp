// With disk streaming the engine keeps only the open files and hands each
// track to the mixer as one or two streamed objects; a recording streamer
// stands in for the disk streamer.
#include "engine/player_interface.h"
#include "engine_fixture.h"

#include <array>

namespace enginetest {
namespace {

class RecordingStreamer : public TALVENStreamFeed {
 public:
  struct Source {
    TALVENStreamSourceRequest request;
    std::array<float, 64> ring{};
    std::atomic<int64_t> validFrom{0}, validTo{0};
  };
  void clearSources() override {
    sources.clear();
    ++clears;
  }
  bool addSource(const std::string& key, const TALVENStreamSourceRequest& request) override {
    if (request.path.ends_with("refused.wav")) return false;
    sources[key] = std::make_unique<Source>();
    sources[key]->request = request;
    return true;
  }
  std::optional<TALVENStreamRingView> ring(const std::string& key) override {
    const auto s = sources.find(key);
    if (s == sources.end()) return std::nullopt;
    return TALVENStreamRingView{s->second->ring.data(), 64, &s->second->validFrom, &s->second->validTo};
  }
  void start() override { started = true; }
  void stop() override { started = false; }

  std::map<std::string, std::unique_ptr<Source>> sources;
  int clears = 0;
  bool started = false;
};

class StreamVoicesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    streamer = std::make_shared<RecordingStreamer>();
    engine().services.streams = streamer;
    streamingOn = true;
    TALVEN_RIG_SPEAKERS = rig71();
  }

  static const TALVENVoiceMixer::SoundObject& object(const std::string& key) {
    return mixer().objects()[static_cast<size_t>(mixer().keyToObject.at(key))];
  }

  std::shared_ptr<RecordingStreamer> streamer;
};

TEST_F(StreamVoicesTest, EachTrackBecomesItsStreamedObjects) {
  const fs::path folder = packageFolder("stream");
  const std::vector<Tone> stereo = {{0, 0.1f}, {0, 0.2f}};
  writeWav(folder / "tracks" / "mono.wav", {{0, 0.1f}}, 4800);
  writeWav(folder / "tracks" / "pair.wav", stereo, 4800);
  writeWav(folder / "tracks" / "fold.wav", stereo, 4800);
  writeWav(folder / "tracks" / "stage.wav", stereo, 4800);
  writeWav(folder / "tracks" / "bed.wav", stereo, 4800);
  writeWav(folder / "tracks" / "refused.wav", {{0, 0.1f}}, 4800);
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
  json refused = track("refused", "bed", "tracks/refused.wav");
  refused["channel"] = "Rrs";
  writeJsonFiles(folder, manifestJson("Stream", 0.1, 6),
                 spatialJson(json::array({mono, pair, fold, track("stage", "stage", "tracks/stage.wav"), bed, refused})));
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
  EXPECT_EQ(engine().audioFiles.size(), 6u);
  EXPECT_TRUE(engine().audioBuffers.empty());
  EXPECT_TRUE(engine().playerNodes.empty());
  EXPECT_EQ(logLinesWith("s  streaming=true").size(), 6u);

  engine().feedVoiceMixer();
  EXPECT_FALSE(logLinesWith("FEED: streaming=true audioFiles=6 audioBuffers=0").empty());
  EXPECT_EQ(streamer->clears, 1);
  EXPECT_TRUE(streamer->started);
  EXPECT_EQ(rigRoutings, 1);

  using M = TALVENChannelMode;
  const std::map<std::string, M> modes = {{"mono", M::ch0},      {"pair", M::ch0},    {"pair#R", M::ch1},
                                          {"fold", M::foldSum},  {"stage", M::ch0},   {"stage#R", M::ch1},
                                          {"bed", M::ch0}};
  for (const auto& [key, mode] : modes) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(streamer->sources.contains(key));
    EXPECT_EQ(streamer->sources.at(key)->request.mode, mode);
    EXPECT_EQ(streamer->sources.at(key)->request.sampleRate, 48000.0);
    EXPECT_EQ(streamer->sources.at(key)->request.ringSeconds, 4.0);
    const auto& o = object(key);
    EXPECT_EQ(o.streamRing, streamer->sources.at(key)->ring.data());
    EXPECT_EQ(o.streamVT, &streamer->sources.at(key)->validTo);
    EXPECT_EQ(o.samples, nullptr);
    EXPECT_EQ(o.frameCount, 4800);
    EXPECT_TRUE(o.loop);
  }
  EXPECT_FALSE(mixer().keyToObject.contains("refused"));
  EXPECT_EQ(mixer().keyToObject.size(), modes.size());

  // Offsets and trims reach the source in frames and the object through the mixer.
  EXPECT_EQ(streamer->sources.at("mono")->request.offsetFrames, 72000);
  EXPECT_EQ(streamer->sources.at("mono")->request.trimStartFrames, 12000);
  EXPECT_EQ(streamer->sources.at("mono")->request.trimEndFrames, 0);
  EXPECT_EQ(streamer->sources.at("pair#R")->request.trimEndFrames, 24000);
  EXPECT_EQ(object("mono").offsetFrames, 72000);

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
  EXPECT_EQ(mixer().keyToObject.size(), 4u);
  EXPECT_NE(object("pair#R").samples, nullptr);
  EXPECT_EQ(object("pair#R").streamRing, nullptr);
}

}  // namespace
}  // namespace enginetest
