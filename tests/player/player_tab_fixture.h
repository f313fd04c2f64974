#pragma once
// The play tab's model over recording stand-ins for what it reaches outside
// its folder (mixer, media player, video sync, windows, play paths) and
// counting, holdable stand-ins for its file work; fixture files made per test
// under fresh names, since the peek cache keeps a path's first peek for the
// process.
#include "core/package_cache.h"
#include "core/play_queue.h"
#include "core/player_cache_size.h"
#include "core/player_state.h"
#include "player/player_av_engine.h"
#include "player/player_import_cache.h"
#include "player/player_tab_model.h"
#include "player/player_work.h"
#include "support/float_wav.h"
#include "support/test_env.h"
#include "support/wave_bytes.h"
#include "support/zip_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the stand-ins were asked, in order, as short texts.
struct PlayerCalls {
  std::mutex lock;
  std::vector<std::string> calls;
  std::vector<std::string> builds;  // "<builder> <file name>", in the order the builders ran
  std::vector<std::string> reads;   // "<kind> length <file name>": the length reads
  void add(std::vector<std::string>& list, std::string text) {
    const std::lock_guard guard(lock);
    list.push_back(std::move(text));
  }
  std::vector<std::string> taken(std::vector<std::string>& list) {
    const std::lock_guard guard(lock);
    return std::exchange(list, {});
  }
  size_t count(std::vector<std::string>& list) {
    const std::lock_guard guard(lock);
    return list.size();
  }
};

inline std::string fileName(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

// The file's entry folder with its manifest (a package's stating its duration),
// as a finished build leaves it.
inline QString makeEntry(const QString& folder, double duration_s = 0) {
  QDir().mkpath(folder);
  QFile manifest(folder + QStringLiteral("/manifest.json"));
  EXPECT_TRUE(manifest.open(QIODevice::WriteOnly));
  manifest.write(QStringLiteral(R"({"package": {"title": "x", "duration": %1}, "audio": {"codec": "wav", "total_tracks": 1}})").arg(duration_s).toUtf8());
  return folder;
}

class PlayerTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = QString::fromStdString(testenv::scratchFolder("player_tab"));
    talvenQueueClear();
    clearWarmingPaths();
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/TALVEN/user_defaults.json"));
    calls_ = std::make_shared<PlayerCalls>();
    currentTab = TALVENMainTab::play;  // the tab shows: its tick works
  }
  void TearDown() override {
    model_.reset();
    playerWarmQueue().sync([] {});
    playerLiftQueue().sync([] {});
    talvenQueueClear();
    clearWarmingPaths();
    clearPlayerCache(QString());
    // What the transport changes process-wide.
    masterVolume = 1.0f;
    setRepeatMode(TALVENRepeatMode::off);
    shuffleOn = false;
    spaceMonitorFromPlayer = false;
    currentTab = TALVENMainTab::welcome;
  }

  // A fresh name in the fixture folder for a test's file.
  QString fresh(const QString& name) {
    static std::atomic<int> serial{0};
    return dir_ + QStringLiteral("/%1_%2").arg(serial++).arg(name);
  }
  QString wav(const QString& name, int channels) {
    const QString path = fresh(name);
    testenv::writeFloatWav(path.toStdString(), std::vector<std::vector<float>>(static_cast<size_t>(channels),
                                                                                std::vector<float>(480, 0.1f)));
    return path;
  }
  // A 16-bit WAV with an "axml" chunk: what the peek takes for ADM.
  QString admWav(const QString& name, int channels) {
    const QString path = fresh(name);
    std::ofstream(path.toStdString(), std::ios::binary)
        << testenv::waveBytes("RIFF", {{"fmt ", testenv::fmtBody(1, channels, 48000, 16), {}},
                                       {"axml", "<ebuCoreMain/>", {}},
                                       {"data", std::string(static_cast<size_t>(channels) * 2 * 48, '\0'), {}}});
    return path;
  }
  QString movie(const QString& name, int channels) {
    const QString path = fresh(name);
    testenv::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=d=0.2:s=32x24 -f lavfi -i "
                           "sine=d=0.2:sample_rate=48000 -filter_complex '[1:a]pan=" +
                           std::to_string(channels) + "c|c0=c0|c1=c0" +
                           (channels > 2 ? "|c2=c0|c3=c0|c4=c0|c5=c0" : "") +
                           "[a]' -map 0:v -map '[a]' -c:v mpeg4 -c:a aac '" + path.toStdString() + "'");
    return path;
  }
  // A streamable package of `slices` slices of 4 s, its manifest's loudness
  // and, when asked, an envelope of two columns.
  QString streamable(const QString& name, int slices, std::optional<double> lufs, bool envelope) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < slices; ++i) list.push_back({{"i", i}, {"t", 4.0 * i}, {"off", 0}, {"len", 0}, {"l0", 0}});
    nlohmann::json manifest = {{"package", {{"title", "s"}, {"author", "Someone"}}}};
    if (lufs) manifest["loudness"] = {{"lufs", *lufs}, {"tpeak", -1.0}};
    std::vector<ZipEntry> entries = {{"manifest.json", manifest.dump()},
                                     {"index.json", nlohmann::json{{"duration", 4.0}, {"count", slices}, {"list", list}}.dump()},
                                     {"data.bin", std::string(16, '\0')}};
    if (envelope) entries.push_back({"envelope.bin", std::string("TLVE\x01\x00\x02\x00\x07\x00\x00\x00", 12) + std::string(14, '\x80')});
    const QString path = fresh(name);
    makeZip(path, entries);
    return path;
  }
  QString other(const QString& name) {
    const QString path = fresh(name);
    std::ofstream(path.toStdString()) << "not media";
    return path;
  }

  // Every kind the player takes, under the names a user would give them, in a
  // folder of their own: a package, a streamable package, an ADM WAV, a
  // six-channel and a stereo WAV (its name holds "held": a held lift of it
  // waits), a stereo and a 5.1 movie, a stereo WAV already lifted, and a file
  // the player cannot play.
  QStringList shelfOfKinds() {
    const QString shelf = dir_ + QStringLiteral("/shelf");
    QDir(shelf).removeRecursively();
    QDir().mkpath(shelf);
    const auto named = [&](const QString& made, const QString& name) {
      const QString path = shelf + QLatin1Char('/') + name;
      EXPECT_TRUE(QFile::rename(made, path)) << name.toStdString();
      return path;
    };
    const QString package = fresh(QStringLiteral("package.tlv"));
    makeZip(package, {{"manifest.json", "{}"}});
    const QString lifted = named(wav(QStringLiteral("lift.wav"), 2), QStringLiteral("Lifted Song.wav"));
    makeEntry(playerCacheEntryFolder(lifted, "lift_"));
    return {
        named(package, QStringLiteral("Evening Set.tlv")),
        named(streamable(QStringLiteral("s.tlvd"), 2, -14.0, false), QStringLiteral("Live Take.tlvd")),
        named(admWav(QStringLiteral("a.wav"), 4), QStringLiteral("Atmos Mix.wav")),
        named(wav(QStringLiteral("m.wav"), 6), QStringLiteral("Surround Stems.wav")),
        named(wav(QStringLiteral("s.wav"), 2), QStringLiteral("Withheld Mix.wav")),
        named(movie(QStringLiteral("c.mov"), 2), QStringLiteral("Concert Film.mov")),
        named(movie(QStringLiteral("c.mp4"), 6), QStringLiteral("Concert Film 5.1.mp4")),
        lifted,
        named(other(QStringLiteral("v.ogg")), QStringLiteral("Voice Memo.ogg")),
    };
  }

  PlayerTabServices recordingServices() {
    PlayerTabServices s;
    auto calls = calls_;
    auto note = [calls](std::string text) { calls->add(calls->calls, std::move(text)); };
    s.stopMixer = [note] { note("stopMixer"); };
    s.stopMediaPlayer = [note] { note("stopMediaPlayer"); };
    s.openVideoSync = [note](const QString& path) { note("openVideoSync " + fileName(path)); };
    s.closeVideoSync = [note] { note("closeVideoSync"); };
    s.openWindow = [note](const QString& id) { note("openWindow " + id.toStdString()); };
    s.closeWindow = [note](const QString& id) { note("closeWindow " + id.toStdString()); };
    s.studioPrepared = [this] { return studioPrepared_; };
    s.av = av_;
    // As the program's wiring: the volume goes to the media player the model has.
    s.setMediaVolume = [this](float volume) {
      mediaVolumes.push_back(volume);
      if (av_) av_->setVolume(volume);
    };
    // The studio prepares the folder when the test says so (studioPrepared_).
    s.loadStudioFolder = [note](const QString& folder) { note("loadStudioFolder " + fileName(folder)); };
    s.studioTracks = [this] { return studioTracks_; };
    s.feedVoiceMixer = [note] { note("feedVoiceMixer"); };
    s.playMixer = [note] { note("playMixer"); };
    s.resetMixerObjects = [note] { note("resetMixerObjects"); };
    s.startPackageStream = [note](const QString& path) {
      note("startPackageStream " + fileName(path));
      return true;
    };
    s.packageStreamKeys = [this] { return streamKeys_; };
    s.showSpaceBalls = [this, note](const std::vector<std::string>& keys) {
      std::string text = "showSpaceBalls";
      for (const std::string& key : keys) text += " " + key;
      note(text);
    };
    return s;
  }

  // Builders that note their file, wait while held, and make the entry the
  // real one would (or fail for the files in failing_).
  PlayerItemJobs countingJobs() {
    auto calls = calls_;
    auto held = held_;
    auto failing = failing_;
    auto builder = [calls, held, failing](const char* name, std::function<QString(const QString&)> folderOf) {
      return [=](const QString& path) -> std::optional<QString> {
        calls->add(calls->builds, std::string(name) + " " + fileName(path));
        while (held->load() && path.contains(QStringLiteral("held"))) QThread::msleep(2);
        {
          const std::lock_guard guard(calls->lock);
          if (failing->contains(path)) return std::nullopt;
        }
        return makeEntry(folderOf(path), 12.5);
      };
    };
    PlayerItemJobs jobs;
    jobs.unpack = builder("unpack", playerCacheFolder);
    jobs.importADM = builder("adm", [](const QString& p) { return playerCacheEntryFolder(p, "adm_"); });
    jobs.importMC = builder("mc", [](const QString& p) { return playerCacheEntryFolder(p, "mc_"); });
    jobs.importVideo = builder("vid", [](const QString& p) { return playerCacheEntryFolder(p, "vid_"); });
    jobs.liftStereo = builder("lift", [](const QString& p) { return playerCacheEntryFolder(p, "lift_"); });
    jobs.deliveryDuration = [calls, this](const QString& path) {
      calls->add(calls->reads, "tlvd length " + fileName(path));
      return lengthOf(path);
    };
    jobs.mediaDuration = [calls, this](const QString& path) {
      calls->add(calls->reads, "media length " + fileName(path));
      return lengthOf(path);
    };
    jobs.measureLoudness = [calls](const QString& path) { calls->add(calls->reads, "loudness " + fileName(path)); };
    return jobs;
  }
  double lengthOf(const QString& path) {
    const std::lock_guard guard(calls_->lock);
    return lengths_.contains(path) ? lengths_.at(path) : 0.0;
  }

  PlayerTabModel& makeModel(PlayerItemJobs jobs) {
    model_ = std::make_unique<PlayerTabModel>(recordingServices(), std::move(jobs));
    return *model_;
  }
  PlayerTabModel& makeModel() { return makeModel(countingJobs()); }

  // Waits until the background work of the model has reported: the serial
  // queues drained, then the pool's and their hops to the main thread.
  static void settle() {
    for (int round = 0; round < 4; ++round) {
      playerWarmQueue().sync([] {});
      playerLiftQueue().sync([] {});
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }

  QString dir_;
  std::shared_ptr<PlayerCalls> calls_;
  std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<QSet<QString>> failing_ = std::make_shared<QSet<QString>>();
  std::map<QString, double> lengths_;
  bool studioPrepared_ = false;
  std::vector<StudioTrack> studioTracks_;   // the studio model's rows after a load
  std::vector<std::string> streamKeys_;     // the package streamer's keys after a start
  std::vector<float> mediaVolumes;          // the media player's volumes, in order
  PlayerAVEngine* av_ = nullptr;  // the media player the model gets; none: plain files stay silent
  std::unique_ptr<PlayerTabModel> model_;
};
