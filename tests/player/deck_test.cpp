// A package folder as a deck of disk-streamed objects: which tracks give stems
// and balls, the rings and objects loading makes, and the sound of a deck in
// the mixer against its files' samples (NumPy).
#include "core/settings_mirrors.h"
#include "mixer/offline_render.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/deck.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace deck_test {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A ramp of n frames on every channel (each channel its own slope), so any
// misplaced frame shows.
std::vector<std::vector<float>> ramps(int channels, int64_t n) {
  // Channel c is a sine of amplitude 0.1 * (c + 1) that advances 0.01 * (c + 1) radians a frame.
  // Channel 1 is thus twice as loud and twice as fast as channel 0, so swapped channels show as
  // well as shifted frames.
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(n)));
  for (int c = 0; c < channels; ++c)
    for (int64_t i = 0; i < n; ++i)
      planes[static_cast<size_t>(c)][static_cast<size_t>(i)] =
          static_cast<float>((c + 1) * 0.1 * std::sin(0.01 * static_cast<double>(i) * (c + 1)));
  return planes;
}

// The id serves as the name too. No initial_position is written, and the deck then places the
// track at 0, 0, 0; a test that wants another place adds the key itself.
json trackJson(const std::string& id, const std::string& file, float volume = 1.0f) {
  return {{"id", id}, {"filename", file}, {"name", id}, {"type", "spatial_object"}, {"initial_volume", volume}};
}

// A package folder with the tracks (files written by the caller) and,
// unless the duration is negative, a manifest.
fs::path package(const std::string& name, const json& tracks, double duration = 60) {
  const fs::path folder = fs::path(testenv::scratchFolder("deck")) / name;
  // Clears what an earlier run left under this name; a leftover track file would make a track
  // playable that the test means to be missing, and a leftover link would make create_symlink
  // throw.
  fs::remove_all(folder);
  fs::create_directories(folder / "tracks");
  writeText(folder / "spatial.json",
            json{{"version", "1.0"}, {"tracks", tracks}, {"movements", json::array()},
                 {"environment", {{"reverb_preset", "none"}, {"reverb_mix", 0}}}}
                .dump());
  // The manifest is where the deck's duration comes from, so a test passes -1 to see a deck
  // without one. A duration of 0 still writes the file.
  if (duration >= 0)
    writeText(folder / "manifest.json",
              json{{"package", {{"title", name}, {"duration", duration}}}, {"audio", {{"codec", "wav"}, {"total_tracks", 1}}}}
                  .dump());
  return folder;
}

class DeckTest : public ::testing::Test {
 protected:
  void SetUp() override { mixer.setDefaultSpeakers(); }
  void TearDown() override {
    // Loading a deck starts the stream engine, so it is stopped here while the mixer it refers to
    // still exists.
    streams.stop();
    // The ring length is shared by all tests in the process; without this, the short ring of the
    // loading test would carry over into the next.
    streamRingSeconds = 4.0;
  }
  TALVENVoiceMixer mixer;
  // Declared after the mixer because it is built with a reference to it: members are destroyed in
  // reverse, so the engine goes first.
  TALVENStreamEngine streams{mixer};
};

TEST_F(DeckTest, OpenTakesEveryTrackWithAPlayableFileInsideTheFolder) {
  // The one track with a position and a volume of its own, to show that both reach its stem; the
  // others show the defaults.
  json mono = trackJson("m", "tracks/m.wav", 0.5f);
  mono["initial_position"] = {{"x", 1}, {"y", 2}, {"z", -3}};
  const json tracks = json::array({mono, trackJson("s", "tracks/s.wav"), trackJson("gone", "tracks/gone.wav"),
                                   trackJson("up", "../outside.wav"), trackJson("link", "tracks/link.wav"),
                                   trackJson("empty", "tracks/empty.wav")});
  const fs::path folder = package("table", tracks);
  testenv::writeFloatWav((folder / "tracks/m.wav").string(), ramps(1, 4800));
  testenv::writeFloatWav((folder / "tracks/s.wav").string(), ramps(2, 9600));
  // The track named ../outside.wav finds a playable file whether its path is taken from the tracks
  // folder or from the package folder, so it is not left out merely because nothing is there.
  testenv::writeFloatWav((folder / "outside.wav").string(), ramps(1, 4800));
  testenv::writeFloatWav((folder.parent_path() / "outside.wav").string(), ramps(1, 4800));
  // The link lies inside the package but leads to a playable file outside it, so judging by the
  // link's own path would let it in.
  fs::create_symlink(folder.parent_path() / "outside.wav", folder / "tracks/link.wav");
  testenv::writeFloatWav((folder / "tracks/empty.wav").string(), {{}});

  const auto opened = TALVENDeck::open(folder.string(), "P/");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->prefix, "P/");
  EXPECT_EQ(opened->duration, 60);
  // Stems carry resolved paths, so the expected ones are resolved too; otherwise a scratch folder
  // reached through a link would not match.
  const std::string m = fs::canonical(folder / "tracks/m.wav").string();
  const std::string s = fs::canonical(folder / "tracks/s.wav").string();
  using M = TALVENChannelMode;
  // A mono track gives one stem. A stereo track gives two on the same file, the second with "#R"
  // on its key and the second channel as its mode, and both keep the track's full frame count.
  const std::vector<TALVENDeckStem> stems = {{"P/m", m, M::ch0, 4800, 1, 2, -3, 0.5f},
                                             {"P/s", s, M::ch0, 9600, 0, 0, 0, 1.0f},
                                             {"P/s#R", s, M::ch1, 9600, 0, 0, 0, 1.0f}};
  EXPECT_EQ(opened->stems, stems);
  // One ball for each track, not for each stem: the stereo pair shares the ball under the plain
  // key.
  const std::vector<TALVENDeckBall> balls = {{"P/m", 1, 2, -3}, {"P/s", 0, 0, 0}};
  EXPECT_EQ(opened->balls, balls);

  const auto deck = TALVENDeck::loadIntoMixer(*opened, 0, 0, 1.0f, mixer, streams);
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->keys, (std::vector<std::string>{"P/m", "P/s", "P/s#R"}));
  EXPECT_EQ(deck->balls, balls);
  EXPECT_EQ(deck->duration, 60);
  // Each stem becomes one mixer object and one stream source, so two tracks make three of both.
  EXPECT_EQ(mixer.objectSlots().size(), 3u);
  EXPECT_EQ(streams.sourceCount(), 3u);
}

TEST_F(DeckTest, OpenGivesNoneWithoutSpatialOrStemsAndDurationZeroWithoutManifest) {
  const fs::path bare = package("bare", json::array({trackJson("a", "tracks/a.wav")}), -1);
  testenv::writeFloatWav((bare / "tracks/a.wav").string(), ramps(1, 100));
  const auto opened = TALVENDeck::open(bare.string(), "");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->duration, 0);

  // Both tracks have files, but with no frames in them, so no stem is left and there is no deck at
  // all.
  const fs::path empty = package("empties", json::array({trackJson("a", "tracks/a.wav"), trackJson("b", "tracks/b.wav")}));
  testenv::writeFloatWav((empty / "tracks/a.wav").string(), {{}});
  testenv::writeFloatWav((empty / "tracks/b.wav").string(), {{}, {}});
  EXPECT_FALSE(TALVENDeck::open(empty.string(), ""));

  // This folder opened as a deck above, so only the unreadable JSON can be the reason it now gives
  // none.
  writeText(bare / "spatial.json", "{ not json");
  EXPECT_FALSE(TALVENDeck::open(bare.string(), ""));
  EXPECT_FALSE(TALVENDeck::open((bare / "missing").string(), ""));
}

TEST_F(DeckTest, LoadingMakesRingsReplacesSourcesAndLogsTheStart) {
  const fs::path folder = package("load", json::array({trackJson("a", "tracks/a.wav"), trackJson("b", "tracks/b.wav")}));
  testenv::writeFloatWav((folder / "tracks/a.wav").string(), ramps(2, 4800));
  testenv::writeFloatWav((folder / "tracks/b.wav").string(), ramps(1, 4800));
  const auto opened = TALVENDeck::open(folder.string(), "D1/");
  ASSERT_TRUE(opened);

  streamRingSeconds = 0.05;  // 2,400 frames asked: a ring keeps at least 4,096
  // Must exist before the first load, whose log line is checked further down.
  LogCapture log(TALVENLogLevel::info);
  const auto first = TALVENDeck::loadIntoMixer(*opened, 12.34, 0.5, 1.0f, mixer, streams);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->startSec, 12.34);
  const auto firstSource = streams.source("D1/a");
  ASSERT_TRUE(firstSource);
  EXPECT_EQ(firstSource->ringFrames, 4096);
  // Start times become frames at 48,000 a second: 12.34 s is 592,320, and the fade of 0.5 s below
  // is 24,000.
  EXPECT_EQ(firstSource->offsetFrames, 592'320);
  // Refers to the object inside the mixer, so its values are checked before the second load
  // replaces what stands under this key.
  const TALVENVoiceMixer::SoundObject& a = mixer.object(mixer.objectSlots().at("D1/a"));
  EXPECT_EQ(a.playback.offsetFrames, 592'320);
  EXPECT_EQ(a.playback.fadeInFrames, 24'000);
  EXPECT_EQ(a.playback.fadeOutFrames, 0);
  EXPECT_FALSE(a.playback.loop);
  // The object must read the very ring its source fills; with any other it would play nothing of
  // the file.
  EXPECT_EQ(a.playback.streamRing, firstSource->ring());
  // The timeline must reach the end of the content, which is the start offset plus the file's
  // 4,800 frames.
  EXPECT_GE(mixer.maxFrames.load(), 592'320 + 4'800);
  EXPECT_TRUE(streams.isRunning());

  // The same prefix again: new sources under the same keys, one object each.
  const auto again = TALVENDeck::loadIntoMixer(*opened, 1.0, 0, 0.5f, mixer, streams);
  ASSERT_TRUE(again);
  // A different source under the same key while the counts stay at three: the second load replaces
  // and does not add. The gain of D1/b is its volume 1.0 times the deck's 0.5.
  EXPECT_NE(streams.source("D1/a"), firstSource);
  EXPECT_EQ(streams.sourceCount(), 3u);
  EXPECT_EQ(mixer.objectSlots().size(), 3u);
  EXPECT_EQ(mixer.object(mixer.objectSlots().at("D1/b")).gain, 0.5f);

  const std::vector<std::string> messages = log.messages();
  // The line counts stems, not tracks, and gives the start to one decimal, so 12.34 shows as 12.3.
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Deck D1/: 3 Streams @ 12.3s"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Deck D1/: 3 Streams @ 1.0s"), messages.end());

  // Neither NaN nor infinity can be turned into a frame offset, so loading refuses them and
  // returns no deck.
  EXPECT_FALSE(TALVENDeck::loadIntoMixer(*opened, std::numeric_limits<double>::quiet_NaN(), 0, 1, mixer, streams));
  EXPECT_FALSE(TALVENDeck::loadIntoMixer(*opened, std::numeric_limits<double>::infinity(), 0, 1, mixer, streams));
}

// The mixer plays the deck as its files from the start on, rising linearly
// over the fade (the mixer takes a block's fade gain at its first frame) and
// through the output's soft clip; each half of the stereo track goes to a
// channel of its own so NumPy can hold every output frame against the file.
TEST_F(DeckTest, TheDeckSoundsAsItsFilesFromItsStartWithALinearFadeIn) {
  const int64_t frames = 48'000;
  const fs::path folder = package("sound", json::array({trackJson("st", "tracks/st.wav", 0.8f)}));
  const auto content = ramps(2, frames);
  testenv::writeFloatWav((folder / "tracks/st.wav").string(), content);
  const auto opened = TALVENDeck::open(folder.string(), "S/");
  ASSERT_TRUE(opened);
  // Starts at frame 12,000 and fades in over 4,800. The full gain is the track's 0.8 times the
  // deck's 0.5, so 0.4; the script below works with the same numbers.
  const auto deck = TALVENDeck::loadIntoMixer(*opened, 0.25, 0.1, 0.5f, mixer, streams);
  ASSERT_TRUE(deck);
  mixer.setBedChannel("S/st", 1);
  mixer.setBedChannel("S/st#R", 2);
  mixer.refreshAllGains();
  mixer.isPlaying = true;
  // Set to full at once, since the expected signal has only the deck's fade in it; a rise of the
  // transport would come on top.
  mixer.transportRamp = 1.0f;
  // Renders 2 s, past the content's end at frame 60,000. The render does not run at the pace of a
  // device, so the callback refills the rings itself instead of leaving that to the engine's own
  // timing.
  const RenderPlanes out = renderOffline(mixer, 96'000, 480, 16, [&](int64_t) { streams.pass(); });

  const std::string dir = testenv::scratchFolder("deck_sound");
  const auto dump = [&](const std::string& name, const std::vector<float>& plane) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(plane.data()), static_cast<std::streamsize>(plane.size() * sizeof(float)));
  };
  // Bed channels 1 and 2 are output planes 0 and 1, so each plane is held against the file channel
  // with the same index.
  for (size_t c = 0; c < 2; ++c) {
    dump("out" + std::to_string(c) + ".f32", out[c]);
    dump("in" + std::to_string(c) + ".f32", content[c]);
  }
  // Up to 1,000 frames before the content's end, where the transport ramps out.
  const std::string script =
      "import numpy as np\n"
      "d = '" + dir + "'\n"
      "s, f, g, block = 12000, 4800, 0.8 * 0.5, 480\n"
      "worst = 0.0\n"
      "for c in (0, 1):\n"
      "    out = np.fromfile(d + '/out%d.f32' % c, dtype='<f4').astype(np.float64)\n"
      "    x = np.fromfile(d + '/in%d.f32' % c, dtype='<f4').astype(np.float64)\n"
      "    want = np.zeros_like(out)\n"
      "    i = np.arange(len(x))\n"
      "    want[s:s + len(x)] = np.tanh(x * g * np.minimum((i // block) * block / f, 1.0))\n"
      "    assert np.abs(out[s:s + len(x)]).max() > 0.02\n"
      "    worst = max(worst, np.abs(out - want)[:s + len(x) - 1000].max())\n"
      "print('%.3g' % worst)\n";
  // The start, 12,000, is 25 whole blocks of 480, so the script can count fade steps from the
  // content's first frame: frame 700 lies in the second block and gets 480 / 4,800 = 0.1. Its
  // check for a peak above 0.02 keeps a silent render from passing, as the quieter channel should
  // reach about 0.04. The comparison starts at output frame 0, so sound before the deck's start
  // counts as an error too.
  std::string output;
  ASSERT_EQ(testenv::runPython(script, &output), 0) << output;
  // The script prints the largest difference over both channels; the margin leaves room for
  // single-precision rounding only.
  EXPECT_LT(testenv::numberIn(output), 1e-6) << output;
}

}  // namespace

}  // namespace deck_test
