/*
 * Exercises the path from a loudness measurement to the places its result ends up: the player
 * gain, a folder's loudness.txt and the JSON cache file. The scan itself is a shared hook, which a
 * fake fills for the length of one test, so the tests see which tracks are requested and choose
 * the answer. Files are made under a scratch root, and the player gain is global state that has to
 * be put back to 1.
 */
#include "core/loudness_cache.h"

#include "core/folders.h"
#include "core/package_cache.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

namespace loudness_cache_test {
namespace {

// Stands in for the analysis routines' scan: records the request and answers at once.
struct FakeScan {
  // Holds the latest request only, since each scan replaces the one before.
  std::vector<TALVENScanTrack> tracks;
  double sampleRate = 0;
  int calls = 0;
  float answer = -14.3f;

  // The hook keeps a pointer to this object, so the fake has to stay where it is until its
  // destructor clears the hook.
  FakeScan() {
    scanProjectLoudness.fill([this](std::vector<TALVENScanTrack> t, TALVENScanProgress progress,
                                    TALVENScanCompletion completion, double rate) {
      ++calls;
      tracks = std::move(t);
      sampleRate = rate;
      // Both callbacks run before the scan call returns, so a test can check the result on the
      // next line without waiting.
      progress(1.0);
      completion(answer);
    });
  }
  ~FakeScan() { scanProjectLoudness.clear(); }
};

// Missing parent folders are created and an existing file is overwritten, so a test can call this
// again on one path to change its content.
QString makeFile(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  return path;
}

// The marker for a file that cannot be opened keeps it apart from a file that is empty.
QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

}  // namespace

// The gain is 10^((target - measured) / 20), held between 0.05 and 8. From -30 to -14 is 16 dB,
// about 6.31; from -40 it would be about 19.95 and stops at 8; from 0 to -40 it would be 0.01 and
// is raised to 0.05. A reading of -70 or lower, or NaN, gives 1, so silence is not boosted.
TEST(LoudnessCache, NormalisationGain) {
  const struct {
    float measured, target, gain;
  } cases[] = {
      {-70, -14, 1}, {-95, -14, 1}, {NAN, -14, 1}, {-30, -14, std::pow(10.0f, 16.0f / 20)},
      {-40, -14, 8}, {0, -40, 0.05f}, {-14, -14, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.measured);
    EXPECT_FLOAT_EQ(loudnessNormGain(c.measured, c.target), c.gain);
    applyLoudnessTarget(c.measured, c.target);
    EXPECT_FLOAT_EQ(playerLoudnessGain.load(), c.gain);
  }
  // The setter applies the same limits to a gain given directly, and NaN becomes 1 here too.
  for (const auto& [given, stored] : {std::pair{100.0f, 8.0f}, {0.001f, 0.05f}, {NAN, 1.0f}, {2.0f, 2.0f}}) {
    setPlayerLoudnessGain(given);
    EXPECT_FLOAT_EQ(playerLoudnessGain.load(), stored);
  }
  setPlayerLoudnessGain(1.0f);
}

TEST(LoudnessCache, FolderMeasurementWritesLoudnessText) {
  const QString folder = testenv::scratchRoot() + "/cache-entry";
  // Made out of order and with mixed-case extensions: the scan must get a.wav, b.FLAC and d.aiff
  // sorted by name, without the MP3 and the text file.
  for (const char* name : {"b.FLAC", "a.wav", "c.mp3", "notes.txt", "d.aiff"}) makeFile(folder + "/tracks/" + name);
  FakeScan scan;
  std::optional<float> result;
  measureFolderLoudness(folder, [&](float lufs) { result = lufs; });
  EXPECT_EQ(result, -14.3f);
  EXPECT_EQ(scan.sampleRate, 48000.0);
  ASSERT_EQ(scan.tracks.size(), 3u);
  EXPECT_EQ(scan.tracks[0].url, (folder + "/tracks/a.wav").toStdString());
  EXPECT_EQ(scan.tracks[1].url, (folder + "/tracks/b.FLAC").toStdString());
  EXPECT_EQ(scan.tracks[2].url, (folder + "/tracks/d.aiff").toStdString());
  EXPECT_EQ(scan.tracks[0].fadeInCurve, "linear");
  EXPECT_EQ(scan.tracks[0].gain, 1.0f);
  EXPECT_EQ(readText(folder + "/loudness.txt"), "-14.3");
  EXPECT_EQ(readLoudnessText(folder), -14.3f);

  scan.answer = -23.7f;
  // This variant takes no callback, so the file is the only evidence. The new answer replacing
  // -14.3 shows that an existing text does not stop a new scan.
  measureFolderLoudnessQuietly(folder);
  EXPECT_EQ(readLoudnessText(folder), -23.7f);

  // Nothing measurable: -70 at once, no scan, no file.
  const QString mp3Only = testenv::scratchRoot() + "/mp3-entry";
  makeFile(mp3Only + "/tracks/x.mp3");
  for (const QString& empty : {mp3Only, testenv::scratchRoot() + "/no-such-entry"}) {
    SCOPED_TRACE(empty.toStdString());
    result.reset();
    // The fake has already been called above, so the check is that the count does not grow.
    const int before = scan.calls;
    measureFolderLoudness(empty, [&](float lufs) { result = lufs; });
    measureFolderLoudnessQuietly(empty);
    EXPECT_EQ(result, -70.0f);
    EXPECT_EQ(scan.calls, before);
    EXPECT_FALSE(QFile::exists(empty + "/loudness.txt"));
  }
}

TEST(LoudnessCache, LoudnessText) {
  const QString folder = testenv::scratchRoot() + "/texts";
  // Whitespace around the number is accepted, but the rest must be a number as a whole: a unit
  // after it makes the text unreadable rather than giving -14.5.
  const std::pair<QByteArray, std::optional<float>> cases[] = {
      {"  -14.5\n", -14.5f}, {"-9", -9.0f}, {"abc", std::nullopt}, {"", std::nullopt}, {"-14.5 LUFS", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text.toStdString());
    makeFile(folder + "/loudness.txt", text);
    EXPECT_EQ(readLoudnessText(folder), value);
  }
  QFile::remove(folder + "/loudness.txt");
  EXPECT_EQ(readLoudnessText(folder), std::nullopt);
}

TEST(LoudnessCache, DamagedCacheFileIsReplacedByNewMeasurements) {
  // The JSON breaks off after a comma, so it cannot be parsed. Reading has to treat that as no
  // entry, and the next measurement has to write a whole file again.
  makeFile(loudnessCacheFileURL(), "{\"old_1_2\": -20, ");
  const QString song = makeFile(testenv::scratchRoot() + "/Music/song.tlv");
  EXPECT_EQ(cachedLoudness(song), std::nullopt);

  FakeScan scan;
  std::optional<float> result;
  measurePlayerItemLoudness(song, [&](float lufs) { result = lufs; });
  EXPECT_EQ(result, -14.3f);
  ASSERT_EQ(scan.tracks.size(), 1u);
  EXPECT_EQ(scan.tracks[0].url, song.toStdString());
  EXPECT_EQ(cachedLoudness(song), -14.3f);

  std::string json;
  ASSERT_EQ(testenv::run("jq -c . '" + loudnessCacheFileURL().toStdString() + "'", &json), 0);
  // Comparing the whole file shows that the damaged entry is gone and that the value is written as
  // -14.3, without the extra digits a float gains when widened to double. The newline comes from
  // jq.
  EXPECT_EQ(json, "{\"" + packageCacheKey(song).toStdString() + "\":-14.3}\n");
}

TEST(LoudnessCache, EngineTracks) {
  FakeScan scan;
  std::optional<float> result;
  measureEngineTracksLoudness(nullptr, [&](float lufs) { result = lufs; });
  EXPECT_EQ(result, -70.0f);  // no package prepared
  EXPECT_EQ(scan.calls, 0);

  engineLoadedScanTracks.fill([] {
    TALVENScanTrack a, b;
    a.url = "/p/a.wav";
    b.url = "/p/b.wav";
    // The offset is there to show that a track's placement reaches the scan unchanged.
    b.offset = 2.5;
    return std::vector{a, b};
  });
  double progressSeen = 0;
  measureEngineTracksLoudness([&](double f) { progressSeen = f; }, [&](float lufs) { result = lufs; });
  // Cleared ahead of the checks, because a failing ASSERT leaves the test at once and would let
  // the hook leak into later tests.
  engineLoadedScanTracks.clear();
  EXPECT_EQ(result, -14.3f);
  EXPECT_EQ(progressSeen, 1.0);
  ASSERT_EQ(scan.tracks.size(), 2u);
  EXPECT_EQ(scan.tracks[1].offset, 2.5);
}

}  // namespace loudness_cache_test
