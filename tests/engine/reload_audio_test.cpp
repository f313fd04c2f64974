// Reloading one track's audio after its fold switch changed.
#include "engine/player_interface.h"
#include "engine_fixture.h"
#include "support/test_env.h"

#include <QCoreApplication>

namespace enginetest::reload_audio_test {
namespace {

class ReloadAudioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const fs::path folder = packageFolder("reload");
    writeWav(folder / "tracks" / "pair.wav", {{0, 0.25f}, {0, 0.5f}}, 4800);
    json pair = track("pair", "spatial_object", "tracks/pair.wav", 0.7f);
    pair["spread"] = 1.0;
    writeJsonFiles(folder, manifestJson("Reload", 0.1, 1), spatialJson(json::array({pair})));
    ASSERT_TRUE(talvenOpenDirectory(folder.string()));
    ASSERT_TRUE(talvenPrepare());
    engine().feedVoiceMixer();
    onTrackLoaded.fill([this] { ++loads; });
  }

  // Runs the main loop until the reload has reported (sanitizer builds on a
  // loaded machine take many seconds).
  void reload(bool fold) {
    const int before = loads;
    engine().reloadTrackAudio("pair", fold);
    testenv::processEventsUntil([&] { return loads != before; });
    ASSERT_EQ(loads, before + 1);
  }

  static const TALVENVoiceMixer::SoundObject& object(const std::string& key) {
    return mixer().object(mixer().objectSlots().at(key));
  }

  int loads = 0;
};

TEST_F(ReloadAudioTest, FoldedOrSplitWhilePlayingPausesAndResumes) {
  mixer().isPlaying = true;
  reload(true);
  EXPECT_TRUE(mixer().isPlaying.load());
  EXPECT_TRUE(mixer().hasObject("pair"));
  EXPECT_FALSE(mixer().hasObject("pair#R"));
  EXPECT_FALSE(engine().audioBuffers.contains("pair#R"));
  EXPECT_NEAR(object("pair").playback.samples[10], std::pow(10.0, -3.0 / 20) * 0.75, 1e-6);
  EXPECT_EQ(object("pair").gain, 0.7f);

  reload(false);
  ASSERT_TRUE(mixer().hasObject("pair#R"));
  EXPECT_EQ(object("pair").playback.samples[10], 0.25f);
  EXPECT_EQ(object("pair#R").playback.samples[10], 0.5f);
  const TALVENSpreadPair p = spreadPositions(0, 0, 1, 1);
  EXPECT_EQ(object("pair#R").x, p.right.x);
  EXPECT_EQ(object("pair").x, p.left.x);
}

TEST_F(ReloadAudioTest, WithoutAStoredVolumeTheFeedGivesHalfAndAReloadFull) {
  trackVolumes.erase("pair");
  engine().feedVoiceMixer();
  EXPECT_EQ(object("pair").gain, 0.5f);
  EXPECT_EQ(object("pair#R").gain, 0.5f);
  reload(false);
  EXPECT_EQ(object("pair").gain, 1.0f);
}

TEST_F(ReloadAudioTest, AFeedWithNothingLoadedPreparesFirst) {
  const std::string folder = *engine().extractedPath;
  engine().close();
  ASSERT_TRUE(talvenOpenDirectory(folder));
  EXPECT_FALSE(playerPrepared);
  engine().feedVoiceMixer();
  EXPECT_TRUE(playerPrepared);
  EXPECT_EQ(mixer().objectSlots().size(), 2u);
}

TEST_F(ReloadAudioTest, ATrackWithoutAFileIsLeftAlone) {
  engine().reloadTrackAudio("ghost", true);
  QCoreApplication::processEvents();
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(mixer().objectSlots().size(), 2u);
}

}  // namespace
}  // namespace enginetest::reload_audio_test
