// The play tab's object-mixer paths over recording stand-ins: a package folder
// as the current deck (lines, loudness factor, balls, deck keys, fade-in), a
// streamable package (length, loudness factor, envelope of the current item
// only), the fade of fadeGain and the file info lines.
#include "analysis/file_loudness.h"
#include "core/localized_text.h"
#include "core/loudness_cache.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mixer/transport_values.h"
#include "player/audio_peek.h"
#include "player/file_info_lines.h"
#include "player/player_tab_fixture.h"
#include "support/log_capture.h"
#include "support/player_tracks_reset.h"
#include "support/zip_fixture.h"
#include "tlvd/side_entries.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace player_package_play_test {

using Calls = std::vector<std::string>;

namespace {

QString line(const char* key, int count) { return talvenLocalizedFormat(key, {QVariant::fromValue<qlonglong>(count)}); }

StudioTrack row(const std::string& id, const std::string& type) { return StudioTrack{id, 0, id, type, "", false, false}; }

// Runs the main thread until the fade has ended.
void finishFade(PlayerTabModel& model) {
  EXPECT_TRUE(testenv::processEventsUntil([&] { return !model.fadeTimer(); }, 10'000));
}

}  // namespace

class PlayerPackagePlayTest : public PlayerTabTest {
 protected:
  void SetUp() override {
    PlayerTabTest::SetUp();
    testenv::clearPlayerTracks();
    lufsNormalizeOn = false;
    lufsTargetLUFS = -14.0f;
    setPlayerLoudnessGain(1.0f);
    transportDuration = 0.0;
  }
  void TearDown() override {
    PlayerTabTest::TearDown();
    testenv::clearPlayerTracks();
    lufsNormalizeOn = false;
    setPlayerLoudnessGain(1.0f);
    TALVEN_FADE_GAIN = 1.0f;
    transportDuration = 0.0;
    playerSceneObjects.clear();
  }

  // A cache folder with a manifest naming its generator, and the optional side files.
  QString folder(const QString& name, const std::string& playerInfo = {}, const std::string& loudness = {}) {
    const QString path = fresh(name);
    QDir().mkpath(path);
    std::ofstream((path + "/manifest.json").toStdString())
        << R"({"generator": "TALVEN Studio 1.0", "package": {"title": "x", "duration": 95}})";
    if (!playerInfo.empty()) std::ofstream((path + "/playerinfo.json").toStdString()) << playerInfo;
    if (!loudness.empty()) std::ofstream((path + "/loudness.txt").toStdString()) << loudness;
    return path;
  }
};

TEST_F(PlayerPackagePlayTest, AFolderShowsItsContentLinesThenTheFileLines) {
  PlayerTabModel& model = makeModel();
  studioPrepared_ = true;
  transportDuration = 95.0;
  struct Case {
    const char* name;
    QString item;
    QString folder;
    std::vector<StudioTrack> rows;
    QStringList content;  // the lines before the file lines
    bool generator;
  };
  std::vector<StudioTrack> tenAndBed;
  for (int i = 0; i < 10; ++i) tenAndBed.push_back(row("o" + std::to_string(i), "spatial_object"));
  tenAndBed.push_back(row("bed", "spatial_object"));
  tenAndBed.push_back(row("stage", "stage"));
  trackTypes["bed"] = TALVENTrackType::bed;
  trackTypes["stage"] = TALVENTrackType::stage;
  const QString package = wav("song.tlv", 1);  // any file: the lines read its size
  const QString adm = admWav("scene.wav", 4);
  peekAudio(adm.toStdString());
  const std::vector<Case> cases = {
      {"package without counts", package, folder("p"), tenAndBed,
       {line("player_info_objects", 10), line("player_info_beds", 1), line("player_info_stage", 1)}, true},
      {"ADM counts", adm, folder("a", R"({"objects": 12, "beds": 0, "moving": 4})"), {},
       {line("player_info_objects", 12), line("player_info_moving", 4)}, false},
      {"counts not an object", package, folder("n", "[1, 2]"), {row("x", "spatial_object")},
       {line("player_info_objects", 1)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    studioTracks_ = c.rows;
    talvenQueueAdd(c.item);
    model.openPlayerFolder(c.folder, c.item, 0);
    QStringList want = c.content;
    want << fileInfoLines(c.item, 95.0);
    if (c.generator) want << "TALVEN Studio 1.0";
    EXPECT_EQ(model.nowInfo(), want);
    EXPECT_TRUE(want.contains("01:35 \u00B7 0 MB")) << want.join(" | ").toStdString();
    EXPECT_EQ(model.durMap().value(c.item), 95.0);
    EXPECT_EQ(model.deckDuration(), 95.0);
  }
  // The ADM file's peek: its rate and bits.
  EXPECT_TRUE(fileInfoLines(adm, 95).contains("48 kHz \u00B7 16 bit"));
}

TEST_F(PlayerPackagePlayTest, AFolderBecomesTheCurrentDeckAndFadesIn) {
  PlayerTabModel& model = makeModel();
  studioPrepared_ = true;
  transportDuration = 30.0;
  playerLoopOn = true;
  TALVEN_FADE_GAIN = 1.0f;
  studioTracks_ = {row("a", "spatial_object"), row("b", "spatial_object"), row("bed", "spatial_object"),
                   row("c", "spatial_object")};
  trackTypes["bed"] = TALVENTrackType::bed;
  trackPositions["b"] = {1, 2, 3};
  const QString item = fresh("three.tlv");
  talvenQueueAdd(item);
  talvenQueueAdd(wav("next.wav", 2));
  model.setCrossfadeSec(2);
  LogCapture log(TALVENLogLevel::info);
  // Started as the user starts it: its cache folder is made, then played.
  model.playItem(0);
  settle();
  // The mixer starts silent and plays the engine's tracks; the bed plays without a ball or key.
  EXPECT_EQ(calls_->taken(calls_->calls),
            (Calls{"stopMixer", "stopMediaPlayer", "closeVideoSync", "loadStudioFolder " + fileName(playerCacheFolder(item)),
                   "showSpaceBalls a b c", "feedVoiceMixer", "playMixer"}));
  EXPECT_FALSE(playerLoopOn.load());
  EXPECT_EQ(model.activeIndex(), 0);
  EXPECT_EQ(playerSceneObjects, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(model.deckKeys(), (std::vector<std::string>{"a", "a#R", "b", "b#R", "c", "c#R"}));
  EXPECT_EQ(model.deckBalls(), (std::vector<TALVENDeckBall>{{"a", 0, 0, 0}, {"b", 1, 2, 3}, {"c", 0, 0, 0}}));
  EXPECT_EQ(model.deckStart(), 0);
  EXPECT_FALSE(model.nextDeck());
  EXPECT_EQ(model.nextIdx(), -1);
  // A fade from silence over half the crossfade: 30 beats of 1/30 s, the first
  // at 1/30, the last at 1, each written where the mixer reads it; no beat
  // writes a line to the user's log.
  ASSERT_TRUE(model.fadeTimer());
  // On a busy machine the timer's own beats may have come while the load settled.
  const size_t beaten = static_cast<size_t>(std::lround(TALVEN_FADE_GAIN.load() * 30.0f));
  ASSERT_EQ(TALVEN_FADE_GAIN.load(), static_cast<float>(beaten) / 30.0f);
  std::vector<float> mixerGains;
  while (model.fadeTimer() && mixerGains.size() < 100) {
    model.fadeStep();
    mixerGains.push_back(TALVEN_FADE_GAIN.load());
  }
  ASSERT_EQ(beaten + mixerGains.size(), 30u);
  EXPECT_EQ(mixerGains.front(), static_cast<float>(beaten + 1) / 30.0f);
  EXPECT_EQ(mixerGains.back(), 1.0f);
  for (const std::string& message : log.messages()) EXPECT_EQ(message.find("FADE"), std::string::npos) << message;
}

TEST_F(PlayerPackagePlayTest, NoFolderOrAFailedPrepareShowsTheHintAndPlaysNothing) {
  PlayerTabModel& model = makeModel();
  const QString item = wav("bad.tlv", 1);
  for (const bool withFolder : {false, true}) {
    SCOPED_TRACE(withFolder);
    model.setLoading(true);
    model.setHint({});
    const QString path = folder("bad");
    model.openPlayerFolder(withFolder ? std::optional<QString>(path) : std::nullopt, item, 3);
    EXPECT_EQ(calls_->taken(calls_->calls), withFolder ? Calls{"loadStudioFolder " + fileName(path)} : Calls{});
    EXPECT_EQ(model.hint(), talvenLocalized("player_open_failed"));
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(model.activeIndex(), -1);
    EXPECT_FALSE(model.fadeTimer());
  }
}

TEST_F(PlayerPackagePlayTest, TheLoudnessFactorComesFromTheItemAlone) {
  PlayerTabModel& model = makeModel();
  studioPrepared_ = true;
  struct Case {
    const char* name;
    bool normalise;
    std::function<void()> play;
    float gain;
  };
  const QString item = wav("loud.tlv", 1);
  const QString stream = streamable("s.tlvd", 2, -20.0, false);
  const QString quiet = streamable("q.tlvd", 2, std::nullopt, false);
  const auto folderPlay = [&](const std::string& loudness) {
    return [&, loudness] { model.openPlayerFolder(folder("l", {}, loudness), item, 0); };
  };
  const std::vector<Case> cases = {
      {"-9 with target -14", true, folderPlay("-9"), std::pow(10.0f, -5.0f / 20.0f)},
      {"-75, below the gate", true, folderPlay("-75"), 1.0f},
      {"off", false, folderPlay("-9"), 1.0f},
      {"a streamable package's own loudness", true, [&] { model.playStreamable(stream, 1); }, std::pow(10.0f, 6.0f / 20.0f)},
      {"a streamable package without one", true, [&] { model.playStreamable(quiet, 2); }, 1.0f},
      {"streamable with normalisation off", false, [&] { model.playStreamable(stream, 1); }, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lufsNormalizeOn = c.normalise;
    setPlayerLoudnessGain(8.0f);  // the previous item's factor
    c.play();
    EXPECT_NEAR(playerLoudnessGain.load(), c.gain, 1e-4);
  }
}

TEST_F(PlayerPackagePlayTest, AFolderWithoutLoudnessIsMeasuredFourSecondsLater) {
  PlayerTabModel& model = makeModel();
  studioPrepared_ = true;
  lufsNormalizeOn = true;
  const QString item = wav("measure.tlv", 1);
  const QString path = folder("measure");
  // A track the measurement reads: a second of a -20 dBFS sine.
  nlohmann::json spatial = {{"version", "1.0"},
                            {"tracks", {{{"id", "t"}, {"filename", "tracks/t.wav"}, {"name", "t"}, {"type", "spatial_object"},
                                         {"initial_volume", 1.0}}}},
                            {"movements", nlohmann::json::array()},
                            {"environment", {{"reverb_preset", "none"}, {"reverb_mix", 0}}}};
  std::ofstream((path + "/spatial.json").toStdString()) << spatial.dump();
  std::vector<float> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.1f * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 48000);
  testenv::writeFloatWav((path + "/tracks/t.wav").toStdString(), {tone});
  model.openPlayerFolder(path, item, 0);
  EXPECT_EQ(playerLoudnessGain.load(), 1.0f);
  scanProjectLoudness.fill(projectLoudnessScan);
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(testenv::processEventsUntil([&] { return readLoudnessText(path).has_value(); }, 20'000));
  EXPECT_GE(clock.elapsed(), 3900);
  EXPECT_NEAR(*readLoudnessText(path), -23.0, 1.5);  // a -20 dBFS mono sine reads about -23 LUFS
  scanProjectLoudness.clear();
}

TEST_F(PlayerPackagePlayTest, AStreamableItemStreamsWithItsLengthLinesAndEnvelope) {
  PlayerTabModel& model = makeModel();
  const QString stream = streamable("thirty.tlvd", 30, -16.0, true);
  const QString bare = streamable("bare.tlvd", 3, std::nullopt, false);
  streamKeys_ = {"STR/a", "STR/b"};
  model.setEngine("av");
  model.setCrossfadeSec(4);
  talvenQueueAdd(stream);
  talvenQueueAdd(bare);
  talvenQueueAdd(fresh("later.tlv"));
  model.playItem(0);
  EXPECT_EQ(calls_->taken(calls_->calls), (Calls{"stopMixer", "stopMediaPlayer", "closeVideoSync", "resetMixerObjects",
                                                 "startPackageStream " + fileName(stream), "showSpaceBalls STR/a STR/b"}));
  EXPECT_EQ(model.engine(), "tlv");
  EXPECT_EQ(model.activeIndex(), 0);
  EXPECT_EQ(model.deckDuration(), 120.0);
  EXPECT_EQ(model.durMap().value(stream), 120.0);
  EXPECT_EQ(playerSceneObjects, streamKeys_);
  QStringList info;
  for (const std::string& text : deliveryPlayerInfo(stream.toStdString(), 120.0)) info << QString::fromStdString(text);
  EXPECT_EQ(model.nowInfo(), info);
  EXPECT_EQ(TALVEN_FADE_GAIN.load(), 0.0f);  // silent until the fade's first beat
  EXPECT_TRUE(model.fadeTimer());
  EXPECT_FALSE(model.nowEnvelope());
  settle();
  ASSERT_TRUE(model.nowEnvelope());
  EXPECT_EQ(model.nowEnvelope()->columns, 2);
  // No item after it was warmed.
  EXPECT_TRUE(calls_->taken(calls_->builds).empty());

  // Item 0 and at once item 1: item 0's envelope arrives for an item no longer current.
  model.playItem(0);
  model.playItem(1);
  EXPECT_EQ(model.deckDuration(), 12.0);
  settle();
  EXPECT_FALSE(model.nowEnvelope());
  finishFade(model);
}

TEST_F(PlayerPackagePlayTest, FadesStepOnTheirTimerAndAnewFadeTakesOver) {
  PlayerTabModel& model = makeModel();
  model.setEngine("av");
  model.setVolume(0.8);
  EXPECT_EQ(mediaVolumes, std::vector<float>{0.8f}) << "a volume change reaches the media player at once";
  mediaVolumes.clear();
  int completions = 0;
  // A fade of 0.02 s is one beat.
  model.startFade([&] { ++completions; }, 0.5f, 0.02);
  EXPECT_TRUE(mediaVolumes.empty());
  finishFade(model);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(mediaVolumes, (std::vector<float>{0.4f, 0.4f}));
  // 2 s: 60 beats, the first at start − 1/60 of the way; a new fade half-way on goes on from there.
  mediaVolumes.clear();
  model.startFade([&] { completions += 10; }, 0.0f, 2.0);
  EXPECT_TRUE(testenv::processEventsUntil([&] { return mediaVolumes.size() >= 3; }));
  EXPECT_FLOAT_EQ(mediaVolumes.front(), 0.8f * (0.5f - 0.5f / 60.0f));
  const float reached = model.fadeGain();
  model.startFade([&] { ++completions; }, 1.0f, 0.05);
  finishFade(model);
  EXPECT_EQ(completions, 2);  // the replaced fade's completion never ran
  EXPECT_EQ(model.fadeGain(), 1.0f);
  EXPECT_GT(reached, 0.0f);
  model.setMuted(true);
  model.applyFadeGain();
  EXPECT_EQ(mediaVolumes.back(), 0.0f);
}

}  // namespace player_package_play_test
