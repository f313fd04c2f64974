// The silence splitter: segment rules on window levels, and segments of files
// made by sox with known tones and silences.
#include "tlvd/silence_splitter.h"
#include "tlvd_fixture.h"

#include <gtest/gtest.h>

namespace silence_splitter_test {

using namespace tlvdtest;

namespace {

constexpr double step = 1024.0 / 48000.0;

// Windows as a 48 kHz file gives them: window k ends at frame 1024k + 1023.
std::vector<TLVLevelWindow> windows(const std::vector<float>& levels) {
  std::vector<TLVLevelWindow> w;
  for (size_t k = 0; k < levels.size(); ++k) w.push_back({levels[k], (1024.0 * double(k) + 1023.0) / 48000.0});
  return w;
}

float dB(float level_db) { return std::pow(10.0f, level_db / 20.0f); }

std::vector<TLVSegment> segments(const std::vector<float>& levels, double length) {
  const TLVSplitSettings s;
  return segmentsFromLevels(windows(levels), s, dB(s.openThresholdDB), length);
}

}  // namespace

TEST(SilenceSplitter, SegmentRulesOnWindowLevels) {
  const double length = 1000 * step;
  // One loud window in digital silence: pre-roll before it, hold after the next window.
  std::vector<float> single(1000, 0.0f);
  single[500] = dB(-20);
  auto s = segments(single, length);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_NEAR(s[0].startSec, windows(single)[500].time - 0.05, 1e-12);
  EXPECT_NEAR(s[0].endSec, windows(single)[501].time + 1.5, 1e-12);
  EXPECT_NEAR(s[0].peakDB, -20.0f, 1e-4);

  // Quiet but not silent surroundings widen the segment by at most 140 windows
  // (3 s at 1,024 frames) on each side.
  std::vector<float> widened(1000, dB(-80));
  widened[500] = dB(-20);
  s = segments(widened, length);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_NEAR(s[0].startSec, windows(widened)[360].time, 1e-12);
  EXPECT_NEAR(s[0].endSec, windows(widened)[501 + 140].time, 1e-12);

  // Clamped to the file: a sound at the very start, and one that lasts to the end.
  std::vector<float> edges(200, 0.0f);
  edges[0] = dB(-10);
  std::fill(edges.begin() + 150, edges.end(), dB(-30));
  s = segments(edges, 200 * step);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].startSec, 0.0);
  EXPECT_EQ(s[1].endSec, 200 * step);
  EXPECT_NEAR(s[1].peakDB, -30.0f, 1e-4);

  // A segment shorter than 0.15 s (only possible at the file end) is dropped.
  std::vector<float> tail(100, 0.0f);
  tail[99] = dB(-10);
  EXPECT_TRUE(segments(tail, 99 * step + 0.12).empty());

  EXPECT_TRUE(segments({}, 1.0).empty());
  EXPECT_TRUE(segments(std::vector<float>(50, dB(-61)), 50 * step).empty());
}

TEST(SilenceSplitter, Coverage) {
  const std::vector<TLVSegment> s{{0, 2, -10}, {3, 4, -10}};
  EXPECT_DOUBLE_EQ(segmentCoverage(s, 8), 0.375);
  EXPECT_EQ(segmentCoverage(s, 0), 0.0);
  EXPECT_EQ(segmentCoverage({{5, 4, 0}}, 8), 0.0);
}

// Three one-second tones (only in the right channel, so the per-frame maximum
// over channels is what counts): the first two end up 0.8 s apart once pre-roll
// and hold are added and merge; the third is 1.2 s away and stays apart.
TEST(SilenceSplitter, FilesMadeBySox) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string folder = freshFolder("splitter-sox");
  const std::string f = " -r 48000 -c 2 -e floating-point -b 32 ";
  const auto make = [&](const std::string& name, const std::string& effects) {
    const std::string path = folder + "/" + name;
    testenv::commandOutput("sox -n" + f + quoted(path) + " " + effects);
    return path;
  };
  const std::string tone = make("tone.wav", "synth 1 sine 1000 sine 1000 vol 0.5 remix 0 2");
  const auto silence = [&](double s) { return make("sil" + testenv::numberText(s) + ".wav", "trim 0 " + testenv::numberText(s)); };
  const std::string parts = quoted(silence(0.5)) + " " + quoted(tone) + " " + quoted(silence(2.35)) + " " +
                            quoted(tone) + " " + quoted(silence(2.75)) + " " + quoted(tone) + " " + quoted(silence(3));
  testenv::commandOutput("sox " + parts + " " + quoted(folder + "/song.wav"));
  make("quiet.wav", "trim 0 2");
  make("loud.wav", "synth 3 pinknoise vol 0.3");
  make("short.wav", "synth 0.01 sine 440");

  const TLVSplitSettings settings;
  const double window = 1024.0 / 48000.0;
  std::vector<TALVENTrack> tracks;
  for (const char* name : {"song.wav", "quiet.wav", "loud.wav", "short.wav", "../escape.wav", "missing.wav"}) {
    TALVENTrack t;
    t.id = name;
    t.filename = name;
    tracks.push_back(t);
  }
  writeFile(folder + "/../escape.wav", readFile(folder + "/song.wav"));
  int64_t reported = 0;
  const auto splits = splitTracksBySilence(tracks, folder, settings, [&](int64_t done, int64_t total) {
    EXPECT_EQ(total, 6);
    reported = std::max(reported, done);
  });
  EXPECT_EQ(reported, 6);
  ASSERT_EQ(splits.size(), 6u);

  const TLVTrackSplit& song = splits[0];
  EXPECT_EQ(song.trackId, "song.wav");
  EXPECT_EQ(song.filename, "song.wav");
  EXPECT_NEAR(song.duration, 11.6, 1e-9);
  ASSERT_EQ(song.segments.size(), 2u);
  // A segment starts with its first loud window (stamped with its last frame)
  // less the pre-roll, and ends with the first quiet window after the sound
  // plus the hold: both within the windows around the sound's edges.
  const auto within = [&](double value, double from, double windows) {
    EXPECT_GE(value, from - 1e-9);
    EXPECT_LE(value, from + windows * window);
  };
  within(song.segments[0].startSec, 0.5 - 0.05, 1);
  within(song.segments[0].endSec, 4.85 + 1.5, 2);
  within(song.segments[1].startSec, 7.6 - 0.05, 1);
  within(song.segments[1].endSec, 8.6 + 1.5, 2);
  EXPECT_NEAR(song.segments[0].peakDB, 20 * std::log10(0.5 / std::sqrt(2.0)), 0.05);

  EXPECT_TRUE(splits[1].segments.empty());  // digital silence
  ASSERT_EQ(splits[2].segments.size(), 1u);
  EXPECT_EQ(splits[2].segments[0].startSec, 0.0);
  EXPECT_DOUBLE_EQ(splits[2].segments[0].endSec, 3.0);
  // Shorter than one window: one partial window; its segment is shorter than
  // 0.15 s and dropped, and without the minimum it spans the whole file.
  EXPECT_TRUE(detectSegments(folder + "/short.wav", settings).empty());
  TLVSplitSettings keepShort;
  keepShort.minLengthSec = 0;
  const auto short_ = detectSegments(folder + "/short.wav", keepShort);
  ASSERT_EQ(short_.size(), 1u);
  EXPECT_EQ(short_[0].startSec, 0.0);
  EXPECT_DOUBLE_EQ(short_[0].endSec, 0.01);
  // Names outside the folder and missing files give nothing.
  EXPECT_EQ(splits[4].duration, 0.0);
  EXPECT_TRUE(splits[4].segments.empty());
  EXPECT_EQ(splits[5].trackId, "missing.wav");
  EXPECT_EQ(splits[5].duration, 0.0);
}

}  // namespace silence_splitter_test
