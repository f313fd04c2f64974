#pragma once
// The play tab's model over a scripted object mixer: a mixer and disk streamer
// of the test's own, whose transport the stand-ins switch as the program's
// transport does, while the test plays the render thread (it moves the
// playhead, or renders blocks). The shared engine's stand-in loads a package
// folder into that mixer under the tracks' own ids, as the engine's feed does;
// queue items are real packages unpacked into the player cache.
#include "core/loudness_cache.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/deck.h"
#include "player/player_tab_fixture.h"

#include <cmath>

class PlayerDeckTest : public PlayerTabTest {
 protected:
  void SetUp() override {
    PlayerTabTest::SetUp();
    mixer.setDefaultSpeakers();
    studioPrepared_ = true;
    lufsNormalizeOn = false;
    setPlayerLoudnessGain(1.0f);
  }
  void TearDown() override {
    PlayerTabTest::TearDown();
    streams.stop();
    transportDuration = 0.0;
    TALVEN_FADE_GAIN = 1.0f;
    playerSceneObjects.clear();
  }

  // A package item (the file itself is never read) whose cache entry is not made yet.
  QString packageItem(const QString& name) {
    const QString item = fresh(name + QStringLiteral(".tlv"));
    std::ofstream(item.toStdString()) << "package";
    return item;
  }
  // The item's cache entry, as unpacking leaves it: one mono track per id, a
  // sine of hz at amplitude 0.05 (where the output's soft clip is as good as
  // straight) lasting audio_s, and a manifest stating duration_s.
  void unpack(const QString& item, double duration_s, const std::vector<std::string>& ids, double hz = 440,
              double audio_s = 0.1) {
    const QString folder = playerCacheFolder(item);
    QDir().mkpath(folder + QStringLiteral("/tracks"));
    nlohmann::json tracks = nlohmann::json::array();
    const auto frames = static_cast<size_t>(std::llround(audio_s * 48000));
    std::vector<float> tone(frames);
    for (size_t i = 0; i < frames; ++i)
      tone[i] = 0.05f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / 48000));
    for (const std::string& id : ids) {
      tracks.push_back({{"id", id}, {"filename", "tracks/" + id + ".wav"}, {"name", id}, {"type", "spatial_object"},
                        {"initial_volume", 1.0}});
      testenv::writeFloatWav((folder + "/tracks/").toStdString() + id + ".wav", {tone});
    }
    std::ofstream((folder + "/spatial.json").toStdString())
        << nlohmann::json{{"version", "1.0"}, {"tracks", tracks}, {"movements", nlohmann::json::array()},
                          {"environment", {{"reverb_preset", "none"}, {"reverb_mix", 0}}}}
               .dump();
    // The manifest last: with it the entry counts as complete.
    std::ofstream((folder + "/manifest.json").toStdString())
        << nlohmann::json{{"package", {{"title", "p"}, {"duration", duration_s}}},
                          {"audio", {{"codec", "wav"}, {"total_tracks", ids.size()}}}}
               .dump();
  }
  QString cachedPackage(const QString& name, double duration_s, const std::vector<std::string>& ids, double hz = 440,
                        double audio_s = 0.1) {
    const QString item = packageItem(name);
    unpack(item, duration_s, ids, hz, audio_s);
    return item;
  }

  PlayerTabModel& makeDeckModel() {
    PlayerTabServices s = recordingServices();
    auto calls = calls_;
    auto note = [calls](std::string text) { calls->add(calls->calls, std::move(text)); };
    s.mixer = &mixer;
    s.streams = &streams;
    // As the program's transport: a stop goes back to the start (a pause stays).
    s.stopMixer = [this, note] {
      note("stopMixer");
      mixer.isPlaying = false;
      mixer.masterPlayhead = 0;
    };
    s.playMixer = [this, note] {
      note("playMixer");
      mixer.isPlaying = true;
    };
    s.pauseMixer = [this, note] {
      note("pauseMixer");
      mixer.isPlaying = false;
    };
    s.loadStudioFolder = [this, note](const QString& folder) {
      note("loadStudioFolder " + fileName(folder));
      studio_ = TALVENDeck::open(folder.toStdString(), "");
      studioTracks_.clear();
      if (!studio_) return;
      for (const TALVENDeckBall& ball : studio_->balls)
        studioTracks_.push_back(StudioTrack{ball.id, 0, ball.id, "spatial_object", "", false, false});
      transportDuration = studio_->duration;
    };
    s.feedVoiceMixer = [this, note] {
      note("feedVoiceMixer");
      mixer.resetObjects();
      streams.removeAllSources();
      if (studio_) TALVENDeck::loadIntoMixer(*studio_, 0, 0, 1.0f, mixer, streams);
    };
    s.showDeckBalls = [note](const std::vector<TALVENDeckBall>& balls) {
      std::string text = "showDeckBalls";
      for (const TALVENDeckBall& ball : balls) text += " " + ball.id;
      note(text);
    };
    // Unpacking gives the entry when it is there, as the real one does for a
    // package unpacked before; an entry not made is a failed unpack.
    PlayerItemJobs jobs;
    jobs.unpack = [](const QString& path) -> std::optional<QString> {
      if (!isInPlayerCache(path)) return std::nullopt;
      return playerCacheFolder(path);
    };
    model_ = std::make_unique<PlayerTabModel>(std::move(s), std::move(jobs));
    model_->ticker().stop();  // the test ticks
    return *model_;
  }

  // Starts the item as the controls do and waits until it plays.
  void startAndSettle(int64_t index) {
    model_->startItem(index);
    settle();
  }
  // Runs the running fade to its end on the test's thread.
  static void runFade(PlayerTabModel& model) {
    for (int most = 1000; model.fadeTimer() && most > 0; --most) model.fadeStep();
  }
  // The render thread has moved the playhead to this time, seconds.
  void playheadAt(double seconds) { mixer.masterPlayhead = std::llround(seconds * 48000); }
  // The items started since the last call, by queue index (the folders the studio was handed).
  std::vector<int> started() {
    std::vector<int> indices;
    for (const std::string& call : calls_->taken(calls_->calls))
      for (int i = 0; i < playQueue.size(); ++i)
        if (call == "loadStudioFolder " + fileName(playerCacheFolder(playQueue[i]))) indices.push_back(i);
    return indices;
  }

  TALVENVoiceMixer mixer;
  TALVENStreamEngine streams{mixer};
  std::optional<TALVENDeckOpening> studio_;  // what the studio stand-in last loaded
};
