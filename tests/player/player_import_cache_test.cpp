// The player import cache: one build per entry however many threads ask, the
// waits for it, failures that leave no folder, presence by manifest.json only,
// the four kinds' builds, clearing by prefix and the side files.
#include "player/player_import_cache.h"

#include "core/player_cache_size.h"
#include "core/speaker_labels.h"
#include "core/user_defaults.h"
#include "formats/adm/adm_bwf_writer.h"
#include "player/scene_project.h"
#include "support/file_text.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

namespace player_import_cache_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits for what another thread brings about, however loaded the machine;
// false only after a bound far beyond any real run.
bool eventually(const std::function<bool()>& done) {
  // The steady clock keeps a change of the system time from moving the bound, and the condition is
  // tested before the deadline, so one that already holds returns true without a sleep.
  const auto until = std::chrono::steady_clock::now() + 120s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The divisor 7640 is close to 48000 / (2 * pi), so hz is roughly true hertz at 48 kHz. With hz 1
// and gain 0.5, frame 4800 would be 0.5 * sin(0.628), about 0.29: low values give slow ramps
// rather than tones, but channels with different hz still differ.
std::vector<float> sine(double hz, int frames, float gain = 0.5f) {
  std::vector<float> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = gain * static_cast<float>(std::sin(hz * i / 7640.0));
  return samples;
}

// A build of the ADM kind that counts its calls and holds until it is let go.
struct GatedBuild {
  // Atomic because builds count on their own thread while the test thread polls the value.
  std::atomic<int> calls{0};
  std::atomic<bool> open{false};
  // A plain bool, so it has to be set before a thread that runs the build is started.
  bool succeed = true;

  // Each call hands out a new function over the same object. Two requests given separate builds
  // therefore still add to one counter and wait at one gate, and the object has to outlive the
  // threads that run them.
  PlayerCacheBuild build() {
    return [this](const QString& source, const QString& entry, const PlayerCacheProgress& progress) {
      // Counted before the gate, so a test that sees calls == 1 knows the build has begun and is
      // still held as long as open is false.
      ++calls;
      // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
      // return a bool.
      EXPECT_TRUE(eventually([&] { return open.load(); }));
      if (succeed) return buildADMEntry(source, entry, progress);
      QDir().mkpath(entry + QStringLiteral("/tracks"));  // a failure part-way leaves files behind
      return false;
    };
  }
};

class PlayerImportCache : public ::testing::Test {
 protected:
  // Writes one ADM scene for the whole suite: a two-channel bed and one mono object, which gives
  // three tracks per import. The 4800 frames per channel are the 0.1 s that the scene's meta
  // states at 48000 Hz.
  static void SetUpTestSuite() {
    dir_ = testenv::scratchFolder("import_cache");
    testenv::writeFloatWav(dir_ + "/bed.wav", {sine(1, 4800), sine(2, 4800)});
    testenv::writeFloatWav(dir_ + "/mono.wav", {sine(3, 4800)});
    TALVENNeutralElement bed;
    bed.id = "bed";
    bed.name = "Bed";
    bed.kind = "bed";
    bed.audio.fileURL = dir_ + "/bed.wav";
    bed.audio.channels = {0, 1};
    bed.speakerLabels = {"L", "R"};
    bed.bedPositions = {neutralKeyForSpeakerLabel("L"), neutralKeyForSpeakerLabel("R")};
    TALVENNeutralElement voice;
    voice.id = "voice";
    voice.name = "Voice";
    voice.kind = "object";
    voice.audio.fileURL = dir_ + "/mono.wav";
    voice.audio.channels = {0};
    // The two points take the object from -1 to 1, which is what makes it count as moving: the
    // imported scene reads back as {1, 2, 1}, that is one object, two bed channels, one moving.
    voice.trajectory = {{0, -1, 0, 1, 0}, {0.05, 1, 0, 1, 0}};
    TALVENNeutralScene scene;
    scene.meta = {"ADM", "", 48000, 24, "24", 0.1};
    scene.elements = {bed, voice};
    ASSERT_TRUE(writeADMBWF(scene, dir_ + "/scene.wav", false));
  }
  // The empty prefix matches entries of every kind, so no test finds an entry built by an earlier
  // one. The hook is global and has to be reset too, because the failing lift in
  // FailedBuildsLeaveNoFolder depends on its being unset.
  void TearDown() override {
    clearPlayerCache("");
    playerLiftSceneHook = nullptr;
  }

  // A copy of the ADM file of its own, so each case builds its own entry.
  static QString admCopy(const std::string& name) {
    fs::copy_file(dir_ + "/scene.wav", dir_ + "/" + name, fs::copy_options::overwrite_existing);
    return QString::fromStdString(dir_ + "/" + name);
  }
  // Makes a half-second movie whose audio channels are one sine at different gains. Pass 2 or 6
  // for channels: above two, the filter always defines c0 to c5, so the count has to match those
  // six.
  static std::string movie(const std::string& name, int channels) {
    const std::string path = dir_ + "/" + name;
    testenv::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=d=0.5:s=64x48 -f lavfi -i "
                           "sine=d=0.5:sample_rate=48000 -filter_complex '[1:a]pan=" +
                           std::to_string(channels) + "c|c0=c0|c1=0.5*c0" +
                           (channels > 2 ? "|c2=0.25*c0|c3=0.125*c0|c4=0.7*c0|c5=0.3*c0" : "") +
                           "[a]' -map 0:v -map '[a]' -c:v mpeg4 -c:a pcm_s16le '" + path + "'");
    return path;
  }
  // Adds up regular files only, as an independent figure to hold against playerCacheBytes.
  static size_t treeBytes(const QString& folder) {
    size_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder.toStdString()))
      if (item.is_regular_file()) total += item.file_size();
    return total;
  }

  static std::string dir_;
};

std::string PlayerImportCache::dir_;

TEST_F(PlayerImportCache, TwoRequestsForOneFileShareOneBuild) {
  for (const bool succeed : {true, false}) {
    SCOPED_TRACE(succeed ? "the build succeeds" : "the build fails");
    const QString source = admCopy(succeed ? "shared.wav" : "shared_failing.wav");
    const QString entry = playerCacheEntryFolder(source, QStringLiteral("adm_"));
    GatedBuild gated;
    gated.succeed = succeed;
    LogCapture log;
    std::optional<QString> first, second;
    std::thread builder([&] { first = importToPlayerCache(PlayerCacheKind::adm, source, gated.build(), {}, {}); });
    // The second request may start only once the first is inside its build; otherwise either
    // thread could become the builder and the names builder and waiter would mean nothing.
    ASSERT_TRUE(eventually([&] { return gated.calls == 1; }));
    std::thread waiter([&] { second = importToPlayerCache(PlayerCacheKind::adm, source, gated.build(), {}, {}); });
    // The second request is waiting for the first one's build before that build may end.
    ASSERT_TRUE(eventually([&] { return !log.startingWith("PlayerCache: wartet auf").empty(); }));
    gated.open = true;
    builder.join();
    waiter.join();
    // One call in the failing round as well: the waiter takes over the failure as its own empty
    // result and does not try the build again.
    EXPECT_EQ(gated.calls, 1);
    if (succeed) {
      EXPECT_EQ(first, entry);
      EXPECT_EQ(second, entry);
      EXPECT_TRUE(isADMInPlayerCache(source));
      EXPECT_EQ(readCacheGenerator(entry), QString::fromLatin1(SceneProject::kGenerator));
      EXPECT_EQ(readPlayerInfo(entry), (TALVENPlayerInfo{1, 2, 1}));
    } else {
      EXPECT_FALSE(first);
      EXPECT_FALSE(second);
      // The failing build had already made a tracks folder in the entry, so this shows that the
      // import removes what a failed build leaves.
      EXPECT_FALSE(QFileInfo::exists(entry));
    }
  }
}

TEST_F(PlayerImportCache, AWaiterGivesUpAtItsLimitAndOnCancel) {
  const QString source = admCopy("slow.wav");
  GatedBuild gated;
  LogCapture log;
  std::optional<QString> built;
  std::thread builder([&] { built = importToPlayerCache(PlayerCacheKind::adm, source, gated.build(), {}, {}); });
  ASSERT_TRUE(eventually([&] { return gated.calls == 1; }));

  // The build is held for as long as the test likes: the limit ends the wait.
  EXPECT_FALSE(importADMToPlayerCache(source, {}, TALVENCacheWait{0.3, nullptr}));
  // The result starts with a value, so the later check for an empty one can pass only if the
  // cancelled call really returned nothing. The limit of 3600 is far longer than the test runs,
  // which leaves the flag as what ends this wait.
  std::atomic<bool> cancel{false};
  std::optional<QString> cancelled = QStringLiteral("not yet");
  std::thread waiter([&] { cancelled = importADMToPlayerCache(source, {}, TALVENCacheWait{3600, &cancel}); });
  // The first of the two log lines comes from the timed wait above, the second from this thread.
  // Setting the flag before the second appears could cancel a request that is not waiting yet.
  ASSERT_TRUE(eventually([&] { return log.startingWith("PlayerCache: wartet auf").size() == 2; }));
  cancel = true;
  waiter.join();
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(log.startingWith("PlayerCache: Warten beendet").size(), 2u);

  // Both waiters have left, yet the build they waited for is untouched: it ends normally, gives
  // its entry and has run once.
  gated.open = true;
  builder.join();
  EXPECT_EQ(built, playerCacheEntryFolder(source, QStringLiteral("adm_")));
  EXPECT_EQ(gated.calls, 1);
}

TEST_F(PlayerImportCache, APresentEntryIsTakenAsItIsAndATouchedFileGetsANewOne) {
  const QString source = admCopy("kept.wav");
  const auto entry = importADMToPlayerCache(source);
  ASSERT_TRUE(entry);
  // Two bed channels and one object, each in a file of its own.
  EXPECT_EQ(QDir(*entry + QStringLiteral("/tracks")).entryList(QDir::Files).size(), 3);
  // Nothing but the scene project: no temporary file is left over.
  EXPECT_EQ(QDir(*entry).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{QStringLiteral("manifest.json"), QStringLiteral("playerinfo.json"),
                         QStringLiteral("spatial.json"), QStringLiteral("tracks")}));

  // Only manifest.json counts: with the tracks deleted the entry still comes back, unbuilt.
  QDir(*entry + QStringLiteral("/tracks")).removeRecursively();
  GatedBuild never;
  // The gate is open so that a build started by mistake would finish and show up in the count
  // instead of holding the test.
  never.open = true;
  EXPECT_EQ(importToPlayerCache(PlayerCacheKind::adm, source, never.build(), {}, {}), entry);
  EXPECT_EQ(never.calls, 0);

  // Measured after the tracks were deleted and before the second import, so it is the size the old
  // entry still has when both are added up below.
  const size_t oldBytes = treeBytes(*entry);
  // A step of 10 s stays visible even where the file system keeps coarse times. The contents are
  // unchanged, so the modification time alone leads to the new entry.
  fs::last_write_time(source.toStdString(), fs::last_write_time(source.toStdString()) + 10s);
  const auto touched = importADMToPlayerCache(source);
  ASSERT_TRUE(touched);
  EXPECT_NE(touched, entry);
  EXPECT_TRUE(QFileInfo::exists(*entry + QStringLiteral("/manifest.json")));
  // The old entry is not replaced: both folders carry the adm_ prefix and both count towards its
  // size. The sum holds only because no other ADM entry is present in this test.
  EXPECT_EQ(playerCacheBytes(QStringLiteral("adm_")), static_cast<int64_t>(oldBytes + treeBytes(*touched)));
}

TEST_F(PlayerImportCache, FailedBuildsLeaveNoFolder) {
  testenv::writeFloatWav(dir_ + "/stereo.wav", {sine(1, 480), sine(2, 480)});
  const QString stereo = QString::fromStdString(dir_ + "/stereo.wav");
  const QString stereoMovie = QString::fromStdString(movie("stereo.mov", 2));
  const QString blocked = admCopy("blocked.wav");
  // A folder in the manifest's place: the write of manifest.json fails.
  QDir().mkpath(playerCacheEntryFolder(blocked, QStringLiteral("adm_")) + QStringLiteral("/manifest.json/inside"));
  // The lambdas only hold references here and run inside the loop, after the log capture has
  // started. The source and prefix beside each one name the entry that must not exist afterwards.
  const struct {
    const char* what;
    std::function<std::optional<QString>()> import;
    QString source, prefix;
  } cases[] = {
      {"a file without ADM metadata", [&] { return importADMToPlayerCache(stereo); }, stereo, "adm_"},
      {"the manifest cannot be written", [&] { return importADMToPlayerCache(blocked); }, blocked, "adm_"},
      {"a stereo file as multichannel", [&] { return importMultichannelToPlayerCache(stereo); }, stereo, "mc_"},
      {"a movie with stereo audio", [&] { return importVideoToPlayerCache(stereoMovie); }, stereoMovie, "vid_"},
      {"a lift without the lift", [&] { return liftStereoToPlayerCache(stereo); }, stereo, "lift_"},
  };
  LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.import());
    EXPECT_FALSE(playerCacheEntryExists(c.source, c.prefix));
    EXPECT_FALSE(QFileInfo::exists(playerCacheEntryFolder(c.source, c.prefix)));
  }
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "SceneProject write FAIL: manifest.json"));

  // A build that throws leaves its key free: the next request builds at once
  // rather than waiting for a build that no longer runs.
  const QString thrown = admCopy("thrown.wav");
  const PlayerCacheBuild throwing = [](const QString&, const QString&, const PlayerCacheProgress&) -> bool {
    throw std::runtime_error("disk gone");
  };
  EXPECT_THROW(importToPlayerCache(PlayerCacheKind::adm, thrown, throwing, {}, {}), std::runtime_error);
  // The limit of 1 keeps the test from hanging should the key still be taken, and the empty log
  // below shows that the request did not wait at all.
  EXPECT_TRUE(importADMToPlayerCache(thrown, {}, TALVENCacheWait{1, nullptr}));
  EXPECT_TRUE(log.startingWith("PlayerCache: wartet auf").empty());
}

TEST_F(PlayerImportCache, EachKindBuildsItsEntryAndClearingTakesOnlyItsPrefix) {
  std::vector<std::vector<float>> six;
  for (int k = 1; k <= 6; ++k) six.push_back(sine(k, 4800));
  testenv::writeFloatWav(dir_ + "/six.wav", six);
  const QString sixFile = QString::fromStdString(dir_ + "/six.wav");
  const QString sixMovie = QString::fromStdString(movie("six.mov", 6));
  const QString adm = admCopy("kinds.wav");
  // The lift through the program's hook: two mono stems in the stems folder.
  playerLiftSceneHook = [](const std::string& source, const std::string& stems, const std::string& title) {
    TALVENNeutralScene scene;
    scene.meta.title = title;
    // Each stem becomes an object with a single trajectory point, L at -1 and R at 1. With one
    // point nothing moves, hence the {2, 0, 0} expected of the lift's info.
    for (const char* stem : {"L", "R"}) {
      testenv::writeFloatWav(stems + "/" + stem + ".wav", {sine(5, 480)});
      TALVENNeutralElement element;
      element.kind = "object";
      element.name = stem;
      element.audio.fileURL = stems + "/" + stem + ".wav";
      element.audio.channels = {0};
      element.trajectory = {{0, stem[0] == 'L' ? -1.0f : 1.0f, 0, 1, 0}};
      scene.elements.push_back(element);
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(source)));
    return std::optional(scene);
  };

  const auto mc = importMultichannelToPlayerCache(sixFile);
  const auto vid = importVideoToPlayerCache(sixMovie);
  // The same file as the multichannel import. The prefix is part of the entry's name, so one
  // source can have an mc_ and a lift_ entry side by side, and the clearing below can take one and
  // leave the other.
  const auto lift = liftStereoToPlayerCache(sixFile);
  ASSERT_TRUE(importADMToPlayerCache(adm));
  ASSERT_TRUE(mc && vid && lift);
  EXPECT_TRUE(isMCInPlayerCache(sixFile) && isVideoInPlayerCache(sixMovie) && isLiftInPlayerCache(sixFile));
  EXPECT_EQ(readPlayerInfo(*mc), (TALVENPlayerInfo{0, 6, 0}));
  EXPECT_EQ(readPlayerInfo(*vid), (TALVENPlayerInfo{0, 6, 0}));
  EXPECT_EQ(readPlayerInfo(*lift), (TALVENPlayerInfo{2, 0, 0}));
  // The title is the movie's file name without its ending; jq adds the newline.
  EXPECT_EQ(testenv::commandOutput("jq -r '.package.title' '" + (*vid + "/manifest.json").toStdString() + "'"),
            "six\n");
  EXPECT_FALSE(QFileInfo::exists(*vid + QStringLiteral("/_extracted.wav")));
  EXPECT_FALSE(QFileInfo::exists(*lift + QStringLiteral("/_stems")));
  EXPECT_EQ(QDir(*lift + QStringLiteral("/tracks")).entryList(QDir::Files),
            (QStringList{QStringLiteral("L.wav"), QStringLiteral("R.wav")}));

  // An unpacked package beside them, as the package cache leaves one.
  writeText((playerCacheRoot() + QStringLiteral("/song_1_2/manifest.json")).toStdString(), "{}");
  clearPlayerCache(QStringLiteral("lift_"));
  EXPECT_FALSE(isLiftInPlayerCache(sixFile));
  EXPECT_TRUE(isADMInPlayerCache(adm) && isMCInPlayerCache(sixFile) && isVideoInPlayerCache(sixMovie));
  EXPECT_TRUE(QFileInfo::exists(playerCacheRoot() + QStringLiteral("/song_1_2/manifest.json")));

  // The source has not changed since the first lift, so this builds the same folder again and the
  // earlier path in lift still names it.
  ASSERT_TRUE(liftStereoToPlayerCache(sixFile));
  removeLiftFromPlayerCache(sixFile);
  EXPECT_FALSE(QFileInfo::exists(*lift));
  removeLiftFromPlayerCache(sixFile);  // nothing left to remove: no harm
  EXPECT_TRUE(isMCInPlayerCache(sixFile));
}

TEST_F(PlayerImportCache, SideFilesTextsAndTheFlatList) {
  const QString entry = playerCacheRoot() + QStringLiteral("/adm_side");
  // Each call overwrites the one file and reads it back, so the cases do not depend on each other.
  // The check for a missing file has to come before the first call.
  const auto info = [&](const std::string& text) {
    writeText((entry + QStringLiteral("/playerinfo.json")).toStdString(), text);
    return readPlayerInfo(entry);
  };
  EXPECT_FALSE(readPlayerInfo(entry));
  EXPECT_EQ(info(R"({"objects": 3, "beds": 12})"), (TALVENPlayerInfo{3, 12, 0}));
  // A negative number, a fraction and a number given as text each count as 0, and the object as a
  // whole is still accepted.
  EXPECT_EQ(info(R"({"objects": -2, "beds": 1.5, "moving": "4"})"), (TALVENPlayerInfo{0, 0, 0}));
  // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit count. It becomes 0 and does
  // not spoil the field beside it, which keeps its 7.
  EXPECT_EQ(info(R"({"objects": 18446744073709551615, "moving": 7})"), (TALVENPlayerInfo{0, 0, 7}));
  EXPECT_FALSE(info("[1, 2, 3]"));
  EXPECT_FALSE(info(R"({"objects": )"));

  const auto generator = [&](const std::string& text) {
    writeText((entry + QStringLiteral("/manifest.json")).toStdString(), text);
    return readCacheGenerator(entry);
  };
  EXPECT_EQ(generator(R"j({"generator": "TALVEN Studio (SceneProject)"})j"),
            QStringLiteral("TALVEN Studio (SceneProject)"));
  EXPECT_FALSE(generator(R"({"generator": 1})"));
  EXPECT_FALSE(generator("{}"));
  EXPECT_FALSE(generator("not json"));

  // The hour is sixty times the minute: 60 * 55 MB is 3300 MB, about 3.2 GB at 1024 MB to the GB.
  // Zero, negative and NaN lengths all read as 0 MB.
  const struct {
    double seconds;
    const char* text;
  } estimates[] = {{60, "55 MB"}, {3600, "3.2 GB"}, {0, "0 MB"}, {-5, "0 MB"}, {std::nan(""), "0 MB"}};
  for (const auto& e : estimates) {
    SCOPED_TRACE(e.seconds);
    EXPECT_EQ(liftSizeEstimateText(e.seconds), QString::fromLatin1(e.text));
  }

  const QString key = QStringLiteral("talven_player_flat");
  const QStringList before{QStringLiteral("/music/b.wav"), QStringLiteral("/music/a.wav")};
  // The starting list is deliberately not in alphabetical order, so a sort would show. Switching
  // an item on appends it once however often it is repeated, and switching it off removes only
  // that item.
  ASSERT_TRUE(setUserDefaultTextList(key, before));
  setPlayerItemFlat(QStringLiteral("/music/c d.wav"), true);
  setPlayerItemFlat(QStringLiteral("/music/c d.wav"), true);
  EXPECT_EQ(userDefaultTextList(key), before + QStringList{QStringLiteral("/music/c d.wav")});
  setPlayerItemFlat(QStringLiteral("/music/c d.wav"), false);
  EXPECT_EQ(userDefaultTextList(key), before);
  setPlayerItemFlat(QStringLiteral("/music/a.wav"), false);
  EXPECT_EQ(userDefaultTextList(key), QStringList{QStringLiteral("/music/b.wav")});
}

}  // namespace

}  // namespace player_import_cache_test
