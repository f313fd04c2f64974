// Reading a folder's track audio while a package of it is written: what the
// read-ahead hands over, and when it hands over nothing.
#include "engine/track_read_ahead.h"
#include "engine_fixture.h"

#include <functional>

namespace enginetest::track_read_ahead_test {
namespace {

// Checks the audio that a background read of a package folder leaves for whoever opens that folder
// next. Each test stamps a folder with stampFolder, hands folder and stamp to startTrackReadAhead,
// then calls takeTrackReadAhead, which gives a map from track path to decoded buffer. The map is
// filled only if the folder asked for is the stamped one and still matches its stamp.
class TrackReadAheadTest : public EngineTest {
 public:
  // A package folder with two mono tracks of 0.1 s, at 440 and 660 Hz (a
  // copy of one written once).
  static fs::path twoTrackFolder(const std::string& name) {
    static const fs::path original = [] {
      const fs::path folder = packageFolder("two tracks");
      writeWav(folder / "tracks" / "a.wav", {{440, 0.1f}}, 4800);
      writeWav(folder / "tracks" / "b.wav", {{660, 0.2f}}, 4800);
      writeJsonFiles(folder, manifestJson("Night Drive", 0.1, 2),
                     spatialJson(json::array({track("a", "spatial_object", "tracks/a.wav"),
                                              track("b", "spatial_object", "tracks/b.wav")})));
      return folder;
    }();
    // fs::copy has no overwrite option here and throws if a target file exists, so packageFolder
    // must give a place without an earlier copy: the case loop asks for "read" once per case.
    const fs::path folder = packageFolder(name);
    fs::copy(original, folder, fs::copy_options::recursive);
    return folder;
  }
};

TEST_F(TrackReadAheadTest, HandsOverTheAudioOnlyForTheUnchangedFolderItRead) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& folder)> beforeTake;  // gives the folder asked for
    bool handedOver;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const fs::path& folder) { return folder; }, true},
      {"asked for another folder", [](const fs::path&) { return twoTrackFolder("other"); }, false},
      {"asked for no folder", [](const fs::path&) { return fs::path(); }, false},
      {"track rewritten, same size",
       [](const fs::path& folder) {
         // Again 4800 mono frames, so the file keeps its size and a comparison of sizes alone
         // would miss the change.
         writeWav(folder / "tracks" / "a.wav", {{880, 0.1f}}, 4800);
         return folder;
       },
       false},
      {"file added",
       [](const fs::path& folder) {
         writeText(folder / "notes.txt", "n");
         return folder;
       },
       false},
      {"dropped",
       [](const fs::path& folder) {
         dropTrackReadAhead();
         return folder;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = twoTrackFolder("read");
    std::optional<TALVENFolderStamp> stamp = stampFolder(folder);
    ASSERT_TRUE(stamp);
    startTrackReadAhead(folder, std::move(*stamp));
    // beforeTake runs as the argument, so its change lands after the stamp was taken and before
    // the take compares.
    const TALVENReadAheadAudio audio = takeTrackReadAhead(c.beforeTake(folder));
    if (!c.handedOver) {
      EXPECT_TRUE(audio.empty());
      continue;
    }
    ASSERT_EQ(audio.size(), 2u);
    const struct {
      const char* file;
      double hz;
      double amplitude;
    } expected[] = {{"a.wav", 440, 0.1}, {"b.wav", 660, 0.2}};
    for (const auto& e : expected) {
      const auto found = audio.find((folder / "tracks" / e.file).string());
      ASSERT_NE(found, audio.end()) << e.file;
      const TALVENFloatBuffer& buffer = *found->second;
      EXPECT_EQ(buffer.frameLength, 4800);
      ASSERT_EQ(buffer.channels.size(), 1u);
      // 4800 frames hold 44 whole cycles of 440 Hz and 66 of 660 Hz, which is why the measured
      // amplitude can be held to 1e-3.
      EXPECT_NEAR(toneAmplitude(buffer.channels[0], e.hz, 0, 4800), e.amplitude, 1e-3) << e.file;
    }
    EXPECT_TRUE(takeTrackReadAhead(folder).empty()) << "handed over once";
  }
}

// A folder the read-ahead cannot load leaves it empty-handed, and the open
// that follows reports the fault itself.
TEST_F(TrackReadAheadTest, AFolderThatDoesNotLoadHandsOverNothing) {
  const fs::path folder = twoTrackFolder("broken");
  // Removed before the stamp is taken, so stamp and folder agree and the missing track alone
  // shapes the result: a.wav is still handed over.
  fs::remove(folder / "tracks" / "b.wav");
  std::optional<TALVENFolderStamp> stamp = stampFolder(folder);
  ASSERT_TRUE(stamp);
  startTrackReadAhead(folder, std::move(*stamp));
  const TALVENReadAheadAudio audio = takeTrackReadAhead(folder);
  EXPECT_EQ(audio.size(), 1u);
  EXPECT_TRUE(audio.contains((folder / "tracks" / "a.wav").string()));

  writeText(folder / "spatial.json", "{");
  // A fresh stamp is needed after the edit. With an outdated one the take would come back empty
  // because the folder changed, and the unparsable spatial.json would not be tested.
  stamp = stampFolder(folder);
  ASSERT_TRUE(stamp);
  startTrackReadAhead(folder, std::move(*stamp));
  EXPECT_TRUE(takeTrackReadAhead(folder).empty());
}

}  // namespace
}  // namespace enginetest::track_read_ahead_test
