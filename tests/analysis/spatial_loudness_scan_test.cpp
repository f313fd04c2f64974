// The spatial loudness scan: its speaker feeds measured against libebur128, its
// peak on signals with a known answer, its edge cases and its reporting.
#include "analysis/spatial_loudness_scan.h"

#include "analysis/meters_under_test.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "support/float_wav.h"
#include "support/test_env.h"
#include "support/test_signals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

namespace spatial_loudness_scan_test {

using namespace testsignals;

namespace {

std::string scratch(const std::string& name) { return testenv::scratchFolder("spatial-scan") + "/" + name; }

// Writes a 48 kHz 32-bit float file of the channels and returns its path.
std::string writeFile(const std::string& name, const Channels& channels) {
  const std::string path = scratch(name);
  testenv::writeFloatWav(path, channels);
  return path;
}

const std::vector<TALVENRigSpeaker> rig714 = {
    {"L", 1, -1, 0, 1.7320509f},        {"R", 2, 1, 0, 1.7320509f},          {"C", 3, 0, 0, 2},
    {"LFE", 4, 0, -0.6840402f, 1.8793852f}, {"Lss", 5, -1.9696156f, 0, -0.34729615f},
    {"Rss", 6, 1.9696156f, 0, -0.34729615f}, {"Lrs", 7, -1.2313232f, 0, -1.5760212f},
    {"Rrs", 8, 1.2313232f, 0, -1.5760212f},  {"Ltf", 9, -1, 1.4142135f, 1},
    {"Rtf", 10, 1, 1.4142135f, 1},            {"Ltr", 11, -1, 1.4142135f, -1},
    {"Rtr", 12, 1, 1.4142135f, -1}};

const std::vector<TALVENRigSpeaker> oneSpeaker = {{"L", 1, 0, 0, 2}};

}  // namespace

// Three tracks (mono and stereo, offsets, a trim, two of them the same noise so
// their overlap adds coherently) on a 7.1.4 rig with focus 1.5: the scan's
// integrated loudness equals libebur128's reading of the same speaker feeds.
TEST(SpatialLoudnessScan, AgreesWithLibebur128OnTheSameSpeakerFeeds) {
  constexpr double rate = 48000;
  const std::vector<float> a = noise(0.4, 6, rate, 11);
  const Channels b = {noise(0.3, 4, rate, 12), noise(0.3, 4, rate, 13)};
  const std::vector<TALVENSpatialScanTrack> tracks = {
      {writeFile("a.wav", {a}), 0.0, 0.0, 1.0f, 1.2f, 0.2f, 1.0f, 0.0f},
      {writeFile("b.wav", b), 2.25, 0.5, 0.8f, -1.5f, 1.0f, -1.0f, 0.6f},
      {writeFile("c.wav", {a}), 3.0, 0.0, 0.5f, 1.2f, 0.2f, 1.0f, 0.0f},
  };
  constexpr float focus = 1.5f;
  const TALVENSpatialScanResult scanned = measureSpatialLoudness(tracks, rig714, focus, {});

  // The speaker feeds by their definition: each file's mono fold from its trim
  // on, placed at its offset, panned by the rig panning.
  const Channels monos = {a, [&] {
                            std::vector<float> m(b[0].size());
                            for (size_t i = 0; i < m.size(); ++i) m[i] = (b[0][i] + b[1][i]) / 2;
                            return m;
                          }(),
                          a};
  const size_t total = static_cast<size_t>(3.0 * rate) + a.size();
  Channels feeds(rig714.size(), std::vector<float>(total, 0.0f));
  for (size_t t = 0; t < tracks.size(); ++t) {
    const auto gains = rigPanGains(rig714, tracks[t].x, tracks[t].y, tracks[t].z, tracks[t].spread, focus);
    const auto start = static_cast<size_t>(tracks[t].offset * rate), trim = static_cast<size_t>(tracks[t].trimStart * rate);
    for (size_t i = trim; i < monos[t].size(); ++i)
      for (size_t k = 0; k < feeds.size(); ++k) feeds[k][start + i - trim] += tracks[t].gain * monos[t][i] * gains[k];
  }
  const Ebur128Reading judge = ebur128Measure(feeds, rate, indexWeights(feeds.size()));
  ASSERT_GT(judge.integrated, -40.0);
  EXPECT_NEAR(scanned.integratedLUFS, judge.integrated, 0.1);
  EXPECT_GT(scanned.peakDB, -20.0f);
}

TEST(SpatialLoudnessScan, PeakAndLevelOfKnownSignals) {
  const std::vector<float> dc(48000, 0.5f);
  std::vector<float> square(48000);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 60) % 2 ? -0.5f : 0.5f;
  const std::vector<float> tone = sine(1000, 1.0, 3, 48000);
  struct Case {
    const char* what;
    std::string path;
    float peakDB, lufs;
  };
  const Case cases[] = {
      // A flat signal: the interpolation adds nothing.
      {"constant 0.5", writeFile("dc.wav", {dc}), -6.0206f, NAN},
      // The spline overshoots next to every edge of a square wave, most at three
      // quarters of the way: 0.5 · (1 + t² − t³) = 0.5703125.
      {"square 0.5", writeFile("square.wav", {square}), 20 * std::log10(0.5703125f), NAN},
      // Stereo folds to a mono sine of the same amplitude; a full-scale sine in
      // one front channel reads -3.01 LUFS.
      {"stereo sine", writeFile("stereo.wav", {tone, tone}), 0.0f, -3.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TALVENSpatialScanResult r = measureSpatialLoudness({{c.path}}, oneSpeaker, 2, {});
    EXPECT_NEAR(r.peakDB, c.peakDB, 0.01);
    if (!std::isnan(c.lufs)) {
      EXPECT_NEAR(r.integratedLUFS, c.lufs, 0.05);
    }
  }
}

TEST(SpatialLoudnessScan, NothingToMeasure) {
  const std::string tone = writeFile("short.wav", {sine(1000, 0.5, 1, 48000)});
  const std::string fifo = scratch("pipe.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::vector<TALVENSpatialScanTrack> tracks;
    std::vector<TALVENRigSpeaker> rig;
  };
  const Case cases[] = {
      {"empty rig", {{tone}}, {}},
      {"no tracks", {}, oneSpeaker},
      {"missing file", {{scratch("missing.wav")}}, oneSpeaker},
      // A pipe would block the reader: it counts as unreadable.
      {"not a regular file", {{fifo}}, oneSpeaker},
      // The trim skips past the end in every block.
      {"trim beyond the file", {{tone, 0.0, 2.0}}, oneSpeaker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TALVENSpatialScanResult r = measureSpatialLoudness(c.tracks, c.rig, 2, {});
    EXPECT_EQ(r.integratedLUFS, -70.0f);
    EXPECT_EQ(r.peakDB, -120.0f);
  }
}

// The asynchronous form: rig and focus taken at the start, progress in steps of
// more than 2 % on the main thread, then exactly one completion.
TEST(SpatialLoudnessScan, ReportsProgressThenOneCompletionOnTheMainThread) {
  const std::vector<TALVENSpatialScanTrack> tracks = {{writeFile("p.wav", {noise(0.3, 5, 48000, 3)}), 0.5, 0, 1, 1, 0, 1, 0}};
  TALVEN_RIG_SPEAKERS = rig714;
  rigFocus = 1.0f;
  const TALVENSpatialScanResult expected = measureSpatialLoudness(tracks, rig714, 1.0f, {});

  std::vector<double> reports;
  int completions = 0;
  size_t reportsAtCompletion = 0;
  float lufs = 0, peak = 0;
  QEventLoop loop;
  scanSpatialLoudness(
      tracks, [&](double p) { reports.push_back(p); },
      [&](float l, float pk) {
        ++completions;
        reportsAtCompletion = reports.size();
        lufs = l, peak = pk;
        loop.quit();
      });
  TALVEN_RIG_SPEAKERS.clear();  // taken already
  loop.exec();
  QCoreApplication::processEvents();  // anything queued late would show here

  EXPECT_EQ(completions, 1);
  EXPECT_EQ(reportsAtCompletion, reports.size());
  EXPECT_EQ(lufs, expected.integratedLUFS);
  EXPECT_EQ(peak, expected.peakDB);
  ASSERT_FALSE(reports.empty());
  double last = 0;
  for (double p : reports) {
    EXPECT_GT(p - last, 0.02);
    last = p;
  }
  EXPECT_LE(reports.back(), 1.0);
}

}  // namespace spatial_loudness_scan_test
