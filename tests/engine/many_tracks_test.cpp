// Packages with more tracks than the process may open files: the engine holds a
// track's file open only while it reads it, so they open, load and play.
#include "core/settings_mirrors.h"
#include "engine/player_interface.h"
#include "engine_fixture.h"
#include "mixer/stream_engine.h"

#include <sys/resource.h>

namespace enginetest::many_tracks_test {
namespace {

// Sets the soft limit of open files for the test's life, and back after.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(soft, saved_.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

class ManyTracksTest : public EngineTest {
 protected:
  void TearDown() override {
    engine().close();
    EngineTest::TearDown();
  }

  // A package folder of `count` mono tracks, each file a link to one 50 ms tone
  // (a link is a file of its own to open), placed around the listener.
  static fs::path package(const std::string& name, int count) {
    const fs::path folder = packageFolder(name);
    writeWav(folder / "tone.wav", {{1000, 0.001f}}, 2400);
    json tracks = json::array();
    for (int i = 0; i < count; ++i) {
      const std::string file = "tracks/t" + std::to_string(i) + ".wav";
      fs::create_directories((folder / file).parent_path());
      fs::create_hard_link(folder / "tone.wav", folder / file);
      json t = track("t" + std::to_string(i), "spatial_object", file, 1.0f);
      t["initial_position"] = {{"x", std::sin(i)}, {"y", 0}, {"z", std::cos(i)}};
      tracks.push_back(std::move(t));
    }
    writeJsonFiles(folder, manifestJson("Crowd", 0.05, count), spatialJson(tracks));
    return folder;
  }

  // Plays from the start until the render thread has taken every command (the
  // voices start 512 a block, the first ones sounding while the others wait);
  // the loudest sample heard.
  static float playUntilEveryVoiceStarted() {
    mixer().isPlaying = true;
    mixer().transportRamp = 1.0f;
    float loudest = 0;
    do {
      for (const auto& plane : renderOffline(mixer(), 480, 480))
        for (float v : plane) loudest = std::max(loudest, std::fabs(v));
    } while (mixer().pendingCommandCount() != 0);
    return loudest;
  }
};

TEST_F(ManyTracksTest, MoreTracksThanTheOpenFileLimitOpenAndPlay) {
  struct Case {
    int tracks;
    rlim_t openFiles;
  };
  for (const Case c : {Case{2'000, 1'024}, Case{30'000, 0}}) {
    SCOPED_TRACE(c.tracks);
    const fs::path folder = package("crowd" + std::to_string(c.tracks), c.tracks);
    std::vector<TALVENError> errors;
    onError.fill([&](const TALVENError& e) { errors.push_back(e); });
    {
      const std::optional<OpenFileLimit> limit =
          c.openFiles ? std::optional<OpenFileLimit>(std::in_place, c.openFiles) : std::nullopt;
      ASSERT_TRUE(talvenOpenDirectory(folder.string()));
      ASSERT_TRUE(talvenPrepare());
      engine().feedVoiceMixer();
      EXPECT_GT(playUntilEveryVoiceStarted(), 0.001f) << "the tracks play";
    }
    for (const TALVENError& e : errors) ADD_FAILURE() << e.message();
    EXPECT_EQ(engine().playerNodes.size(), size_t(c.tracks));
    engine().close();
  }
}

// Streamed from disk, only the files near the playhead are open, at most a
// quarter of the limit: more tracks sounding at once than that is reported
// with the limit, the first ones play, and nothing aborts.
TEST_F(ManyTracksTest, StreamedTracksKeepAtMostTheirShareOfTheLimitOpen) {
  const fs::path folder = package("streamed", 2'000);
  streamingOn = true;
  streamRingSeconds = 0.1;  // small rings: 2,000 of them
  std::vector<TALVENError> errors;
  onError.fill([&](const TALVENError& e) { errors.push_back(e); });
  {
    const OpenFileLimit limit(1'024);
    ASSERT_EQ(TALVENStreamEngine::openFileBudget(), 256);
    ASSERT_TRUE(talvenOpenDirectory(folder.string()));
    ASSERT_TRUE(talvenPrepare());
    engine().feedVoiceMixer();
    int open = 0;
    for (int i = 0; i < 2'000; ++i)
      if (const auto source = TALVENStreamEngine::shared().source("t" + std::to_string(i)); source && source->fileOpen())
        ++open;
    EXPECT_EQ(open, 256);
    std::vector<std::string> keys;
    for (const auto& [key, slot] : mixer().objectSlots()) keys.push_back(key);
    TALVENStreamEngine::shared().prefill(keys);
    EXPECT_GT(playUntilEveryVoiceStarted(), 0.001f) << "the tracks with open files play";
  }
  TALVENStreamEngine::shared().stop();
  streamRingSeconds = 4.0;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message(), "Audio load failed: 2000 streamed tracks at once, but at most 256 files may be open "
                                 "(a quarter of ulimit -n); the others stay silent");
}

}  // namespace
}  // namespace enginetest::many_tracks_test
