// The structure of a file for the reference-plus comparison: half-second band
// levels against sox's Linkwitz-Riley chains and NumPy, segments with their
// boundaries, states and flags, the pairing of segments and the findings with
// their texts in English and German.
#include "tools/reference/refplus_notes.h"
#include "tools/reference/refplus_segments.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "analysis/analysis_routines.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "tools/python_fixtures.h"

namespace refplus_structure_test {

using namespace testsignals;

namespace {

// Windows whose bands all hold one level.
std::vector<TLVWindowBands> flatWindows(size_t count, float level) {
  std::vector<TLVWindowBands> windows(count);
  for (TLVWindowBands& w : windows) w.fill(level);
  return windows;
}

// Leaving out the bands gives six bands at -20, so two default segments have no band difference
// and a test sees just what it changes. start, end and levelDB are not set here; tests that look
// at the times set them afterwards.
TLVRefSegment segmentOf(const std::string& state, bool bass, bool drums, std::vector<float> bands = {}) {
  TLVRefSegment s;
  s.state = state;
  s.hasBass = bass;
  s.hasDrums = drums;
  s.bands = bands.empty() ? std::vector<float>(6, -20) : std::move(bands);
  return s;
}

std::vector<std::string> statesOf(const std::vector<TLVRefSegment>& segments) {
  std::vector<std::string> states;
  for (const TLVRefSegment& s : segments) states.push_back(s.state);
  return states;
}

TEST(RefPlusBands, WindowCountsFollowTheLengthAndTheRate) {
  struct Case {
    double rate;
    size_t frames, windows, segments;
  };
  // A window is half a second, so 48 kHz gives 24,000 frames each: 131,999 frames hold 5 whole
  // windows and 11,999 frames that are dropped. Band levels need at least three whole windows and
  // segments at least five, hence the step from 4 windows and no segment to 5 windows and one.
  const Case cases[] = {
      {48000, 48000, 0, 0},    // one second: nothing
      {48000, 48001, 0, 0},    // two whole windows only
      {48000, 72000, 3, 0},    // band levels, too few windows for segments
      {48000, 96000, 4, 0},    // 2.0 s
      {48000, 120000, 5, 1},   // 2.5 s
      {48000, 131999, 5, 1},   // frames after the last whole window are ignored
      {44100, 110250, 5, 1},   // hop 22,050
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.rate);
    // A steady tone has no change of level that could set a boundary, so the segment count depends
    // on the length alone.
    const std::vector<float> tone = sineFrames(1000, 0.5, c.frames, c.rate);
    LogCapture log(TALVENLogLevel::info);
    const std::vector<TLVWindowBands> levels = halfSecondBandLevels(tone, 1, c.rate);
    EXPECT_EQ(levels.size(), c.windows);
    const std::vector<TLVRefSegment> segments = detectSegments(levels);
    ASSERT_EQ(segments.size(), c.segments);
    // The log line belongs to a result: input too short for segments leaves no "RefPlus:" line at
    // all.
    EXPECT_EQ(log.startingWith("RefPlus:").size(), c.segments);
    if (c.segments == 1) {
      EXPECT_EQ(segments[0].start, 0);
      EXPECT_EQ(segments[0].end, 2.5);  // the whole windows, not the file
    }
  }
}

// Per-window levels of the six bands against sox's Butterworth sections applied
// twice each way and NumPy's RMS of what sox wrote, every band to 0.01 dB. The
// sub band shows a filter computed in single precision: its poles lie closest
// to z = 1, where rounded coefficients and state move its level by up to 0.03 dB.
TEST(RefPlusBands, EachBandMatchesSoxChainsAndNumpy) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  for (const double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    const std::vector<float> mono = noise(0.5, 3.2, rate, 7);
    const std::string folder = testenv::scratchFolder("refplus_bands");
    const std::string in = toolstest::rawFloats("refplus_mono" + testenv::fixedText(rate, 0), mono);
    const std::vector<TLVWindowBands> levels = halfSecondBandLevels(mono, 1, rate);
    const auto hop = size_t(rate / 2);
    ASSERT_EQ(levels.size(), mono.size() / hop);

    std::string script = "import numpy as np\n";
    // Each band is judged by its own sox run: two second-order sections with Q 0.7071 in a row at
    // either edge make a fourth-order Linkwitz-Riley slope, 6 dB down at the edge. The files are
    // headerless floats, so format, rate and channel count must be given for input and output
    // alike.
    for (size_t b = 0; b < structureBands.size(); ++b) {
      const std::string out = folder + "/band" + std::to_string(b) + ".f32";
      const std::string raw = "-t f32 -r " + testenv::fixedText(rate, 0) + " -c 1 ";
      testenv::commandOutput("sox -V1 " + raw + "'" + in + "' " + raw + "'" + out + "' highpass " +
                             testenv::fixedText(structureBands[b].lowHz, 0) + " 0.7071q highpass " +
                             testenv::fixedText(structureBands[b].lowHz, 0) + " 0.7071q lowpass " +
                             testenv::fixedText(structureBands[b].highHz, 0) + " 0.7071q lowpass " +
                             testenv::fixedText(structureBands[b].highHz, 0) + " 0.7071q");
      // sox filters the whole signal, and the cut to whole windows comes afterwards, because
      // reshape needs an exact multiple of the hop. With 6.4 windows of noise the last 0.4 is
      // dropped, as the C++ side does. The squares are summed in double precision, so NumPy adds
      // no error of its own near the 0.01 dB limit.
      script += "y = np.fromfile('" + out + "', '<f4').astype(np.float64)\n"
                "w = y[:" + std::to_string(levels.size() * hop) + "].reshape(-1, " + std::to_string(hop) + ")\n"
                "print(' '.join('%.4f' % v for v in 20 * np.log10(np.sqrt((w * w).mean(axis=1)))))\n";
    }
    // One Python run prints all bands one after the other, each with its windows in order. That
    // gives the index b * levels.size() + w used below: with 6 windows, band 2 in window 3 is
    // number 15.
    const std::vector<double> judge = toolstest::pythonNumbers(script);
    ASSERT_EQ(judge.size(), structureBands.size() * levels.size());
    for (size_t b = 0; b < structureBands.size(); ++b)
      for (size_t w = 0; w < levels.size(); ++w)
        EXPECT_NEAR(levels[w][b], judge[b * levels.size() + w], 0.01)
            << structureBands[b].name << " window " << w;
  }
}

// Samples have to be averaged, not levels: the mean of x and -x is 0, while averaging the two
// channels' levels would give the tone's own level. Silence reads as the floor of exactly -120, so
// the comparison needs no tolerance.
TEST(RefPlusBands, TheChannelsAreAveragedBeforeFiltering) {
  // Left and right in opposite polarity cancel: every band of every window is silent.
  const std::vector<float> tone = sine(1000, 0.5, 2, 48000);
  std::vector<float> inverted = tone;
  for (float& x : inverted) x = -x;
  for (const TLVWindowBands& w : halfSecondBandLevels(interleave({tone, inverted}), 2, 48000))
    EXPECT_EQ(w, (TLVWindowBands{-120, -120, -120, -120, -120, -120}));
}

TEST(RefPlusSegments, ASteadyToneIsOnePeakAndSilenceOneEmptySegment) {
  struct Case {
    const char* what;
    std::vector<float> samples;
    std::string state;
    float level;
    bool bass, drums;
  };
  // The tone is its own reference level, at distance 0, and so "peak". Silence has no active
  // window and is measured against the fixed -20, which puts -120 a hundred dB down: "empty". Its
  // flags are still true, because they compare bands with the segment's own level and all bands
  // are equal. NAN means that the level is not checked against a number.
  const Case cases[] = {
      {"steady 1 kHz", sine(1000, 0.5, 6.2, 48000), "peak", NAN, false, false},
      {"silence", std::vector<float>(size_t(6.2 * 48000), 0.0f), "empty", -120, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log(TALVENLogLevel::info);
    const std::vector<TLVRefSegment> segments = detectSegments(halfSecondBandLevels(c.samples, 1, 48000));
    ASSERT_EQ(segments.size(), 1u);
    const TLVRefSegment& s = segments[0];
    EXPECT_EQ(s.start, 0);
    // 6.2 s hold twelve whole windows, so the segment ends at 6 s and not at the end of the
    // samples.
    EXPECT_EQ(s.end, 6);
    EXPECT_EQ(s.state, c.state);
    EXPECT_EQ(s.hasBass, c.bass);
    EXPECT_EQ(s.hasDrums, c.drums);
    EXPECT_EQ(s.crest, 0);
    EXPECT_EQ(s.userLabel, "");
    ASSERT_EQ(s.bands.size(), 6u);
    // A segment's level is that of its loudest band, not a sum or mean over the bands.
    EXPECT_EQ(s.levelDB, *std::ranges::max_element(s.bands));
    if (!std::isnan(c.level)) {
      EXPECT_EQ(s.levelDB, c.level);
    }
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "RefPlus: 1 Abschnitte · " + c.state));
  }
}

TEST(RefPlusSegments, BoundariesNeedAChangeAndEightWindowsSinceTheLast) {
  // Bands alternate every second (two windows) from 2 s on between two
  // balances 6 dB apart on average: boundaries fall at 4 s, 8 s and 12 s only.
  std::vector<TLVWindowBands> levels = flatWindows(29, -20);
  // Windows 4 and 5 are loud, 6 and 7 quiet, and so on, so the level steps at every even window
  // from 4 on. The steps at windows 4 and 6 come too soon after the start; window 8 is the first
  // that may become a boundary, then 16 and 24.
  for (size_t i = 4; i < levels.size(); ++i)
    if ((i / 2) % 2 == 0) levels[i] = {-14, -14, -14, -14, -14, -14};
  const std::vector<TLVRefSegment> segments = detectSegments(levels);
  std::vector<std::pair<double, double>> spans;
  for (const TLVRefSegment& s : segments) spans.emplace_back(s.start, s.end);
  // The last span has just five windows (24 to 28): the distance of eight is counted back to the
  // previous boundary, not forward to the end of the file.
  EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{0, 4}, {4, 8}, {8, 12}, {12, 14.5}}));

  struct Case {
    const char* what;
    TLVWindowBands before, after;
    size_t segments;
  };
  // The change is the mean of the absolute band differences, and exactly 6 dB is enough: (12 + 24)
  // / 6 = 6, while (12 + 23.9) / 6 is about 5.98. With signs the first row would give -2. In the
  // third row one band is active, so the sum is divided by one: 6 / 1 = 6, not 6 / 6 = 1. With no
  // active band there is no boundary, even though every band moves by 20 dB.
  const Case changes[] = {
      {"mean change of 6 dB", {-20, -20, -20, -20, -20, -20}, {-8, -20, -20, -20, -20, -44}, 2},
      {"mean change just below 6 dB", {-20, -20, -20, -20, -20, -20}, {-8, -20, -20, -20, -20, -43.9f}, 1},
      {"only the active bands count", {-20, -110, -110, -110, -110, -110}, {-14, -130, -130, -130, -130, -130}, 2},
      {"no active band", {-110, -110, -110, -110, -110, -110}, {-130, -130, -130, -130, -130, -130}, 1},
  };
  for (const Case& c : changes) {
    SCOPED_TRACE(c.what);
    std::vector<TLVWindowBands> windows(12, c.before);
    // The change sits at window 8, the earliest place the distance rule allows, so the count of
    // segments depends on the size of the change alone.
    for (size_t i = 8; i < windows.size(); ++i) windows[i] = c.after;
    EXPECT_EQ(detectSegments(windows).size(), c.segments);
  }
}

TEST(RefPlusSegments, StatesFollowTheDistanceFromTheReferenceLevel) {
  // Six segments of eight windows, the "mid" band carrying each level; the
  // reference level is the loudest (the window at 90 %). Distances land on the
  // limits exactly, which belong to the louder state.
  const float levels[] = {-10, -16, -22, -34, -12, -34.5f};
  std::vector<TLVWindowBands> windows;
  for (const float level : levels)
    for (int i = 0; i < 8; ++i) windows.push_back({-120, -120, -120, level, -120, -120});
  const std::vector<TLVRefSegment> segments = detectSegments(windows);
  EXPECT_EQ(statesOf(segments), (std::vector<std::string>{"peak", "full", "mid", "thin", "peak", "empty"}));
  for (size_t k = 0; k < segments.size(); ++k) {
    EXPECT_EQ(segments[k].levelDB, levels[k]);
    EXPECT_EQ(segments[k].bands[3], levels[k]);
    EXPECT_EQ(segments[k].bands[0], -120);
    EXPECT_FALSE(segments[k].hasBass);
  }
  // A reference level of -20 when no window is active.
  EXPECT_EQ(statesOf(detectSegments(flatWindows(6, -105))), std::vector<std::string>{"empty"});

  // Means count only values above -140: a band below it in every window gets -144.
  std::vector<TLVWindowBands> partly = flatWindows(6, -30);
  // A band with no value above -140 has nothing to average and gets -144, which later code can
  // tell from a real level. The single -150 set next is skipped in its band's mean: the other five
  // windows give -30, while counting it would give -50.
  for (auto& w : partly) w[5] = -141;
  partly[0][0] = -150;
  const TLVRefSegment s = detectSegments(partly).at(0);
  EXPECT_EQ(s.bands, (std::vector<float>{-30, -30, -30, -30, -30, -144}));
}

TEST(RefPlusSegments, BassAndDrumsFlagsLieStrictlyWithinTheirDistance) {
  struct Case {
    float bass, high;
    bool hasBass, hasDrums;
  };
  // Bass must lie less than 14 dB below the segment's level and drums less than 18 dB. With the
  // level at -10, -24 and -28 sit exactly on the limits and fail, while 13.9 and 17.9 dB pass.
  const Case cases[] = {{-24, -28, false, false}, {-23.9f, -27.9f, true, true}, {-10, -40, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bass << " " << c.high);
    // Five windows are the fewest that give a segment. Band 3 sets the level, band 1 decides on
    // bass and band 4 on drums; the rest are too low to matter.
    std::vector<TLVWindowBands> windows(5, TLVWindowBands{-60, c.bass, -60, -10, c.high, -60});
    const TLVRefSegment s = detectSegments(windows).at(0);
    EXPECT_EQ(s.levelDB, -10);
    EXPECT_EQ(s.hasBass, c.hasBass);
    EXPECT_EQ(s.hasDrums, c.hasDrums);
  }
}

TEST(RefPlusPairing, TheLowestScoreWinsAndTiesGoToTheEarlier) {
  EXPECT_EQ(stateRank("empty"), 0);
  EXPECT_EQ(stateRank("full"), 3);
  EXPECT_EQ(stateRank("peak"), 4);
  // "loud" is another name for the top rank, so it pairs as well with "peak" as "peak" itself.
  EXPECT_EQ(stateRank("loud"), 4);

  const TLVRefSegment own = segmentOf("mid", true, false);
  struct Case {
    const char* what;
    std::vector<TLVRefSegment> refs;
    int64_t paired;
  };
  // The own segment is "mid" with bass and without drums. In the first row "peak" is two steps
  // away, "full" and "thin" one each, so the earlier of the two wins. In the second row both flags
  // differ and still cost less than one state step. In the third row one flag differs on either
  // side, at equal cost. A lone reference is taken however badly it fits.
  const Case cases[] = {
      {"a state step each way ties", {segmentOf("peak", true, false), segmentOf("full", true, false), segmentOf("thin", true, false)}, 1},
      {"flags weigh less than a state step", {segmentOf("full", true, false), segmentOf("mid", false, true)}, 1},
      {"a flag tie", {segmentOf("mid", false, false), segmentOf("mid", true, true)}, 0},
      {"one reference", {segmentOf("empty", false, true)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two equal own segments go in to show that a reference segment is not used up by a match:
    // several own segments may share one. The map goes from own index to reference index.
    const std::map<int64_t, int64_t> match = matchSegments({own, own}, c.refs);
    EXPECT_EQ(match, (std::map<int64_t, int64_t>{{0, c.paired}, {1, c.paired}}));
  }
  EXPECT_TRUE(matchSegments({own}, {}).empty());
  EXPECT_TRUE(matchSegments({}, {own}).empty());
}

TEST(RefPlusNotes, ABandFindingNamesTheLargestDeviationAfterTheOffset) {
  const testenv::BundleLanguage english("en");
  const std::vector<float> ref(6, -20);
  // Two bands moved in opposite directions leave the mean unchanged.
  const auto moved = [](size_t up, size_t down, float by) {
    std::vector<float> bands(6, -20);
    bands[up] += by;
    bands[down] -= by;
    return bands;
  };
  struct Case {
    const char* what;
    std::vector<float> mine;
    const char* severity;  // nullptr: no finding
    std::string body, suggestion;
  };
  // The mean difference of the usable bands is taken off first, and the largest rest is reported,
  // the lower band on a tie. From 2.5 dB on it is "ok", from 5.0 dB "warn", both limits included.
  // In the last row the -150 band is skipped: the other five differ by 0, 0, 0, 0 and 11, the
  // offset is 11 / 5 = 2.2, and air keeps 11 - 2.2 = 8.8 dB.
  const Case cases[] = {
      {"2.5 dB", moved(4, 5, 2.5f), "ok", "2.5 dB more highs than the matching section of the reference",
       "Soften 3 to 9 kHz: harshness, hi-hats, sibilance."},
      {"5.0 dB", moved(4, 5, 5.0f), "warn", "5.0 dB more highs than the matching section of the reference",
       "Soften 3 to 9 kHz: harshness, hi-hats, sibilance."},
      {"2.49 dB", moved(4, 5, 2.49f), nullptr, "", ""},
      {"equal deviations: the lower band", moved(2, 0, 3.0f), "ok",
       "3.0 dB less sub bass than the matching section of the reference",
       "Add sub bass below 60 Hz, or check that kick and bass reach that low."},
      {"a uniform shift is offset only", std::vector<float>(6, -8), nullptr, "", ""},
      {"bands at the floor are left out", {-150, -20, -20, -20, -20, -9}, "warn",
       "8.8 dB more air than the matching section of the reference", "Tame the air above 9 kHz."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLVRefSegment own = segmentOf("full", true, true, c.mine);
    own.start = 4;
    own.end = 75.5;
    const std::vector<TLVRefNote> notes = structureNotes({own}, {segmentOf("full", true, true, ref)}, {{0, 0}});
    if (!c.severity) {
      EXPECT_TRUE(notes.empty());
      continue;
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].severity, c.severity);
    EXPECT_EQ(notes[0].segment, 0);
    EXPECT_EQ(notes[0].start, 4);
    EXPECT_EQ(notes[0].end, 75.5);
    // The headline cuts the times down to whole seconds, 75.5 becoming 1:15, while the note's own
    // start and end keep the fraction.
    EXPECT_EQ(notes[0].headline, "0:04–1:15: full section");
    EXPECT_EQ(notes[0].body, c.body);
    EXPECT_EQ(notes[0].suggestion, c.suggestion);
  }
}

TEST(RefPlusNotes, PairsThatCannotBeComparedGiveNothing) {
  // The highs stand 10 dB above the default bands, which leaves about 8.3 dB after the offset of
  // 10 / 6. Compared with a usable partner this segment gives a finding, so an empty result below
  // comes from the pairing or the bands and not from a small difference.
  const TLVRefSegment loud = segmentOf("peak", true, true, {-20, -20, -20, -20, -10, -20});
  const TLVRefSegment plain = segmentOf("peak", true, true);
  const TLVRefSegment unmeasured = segmentOf("empty", true, true, std::vector<float>(6, -144));
  const TLVRefSegment shorter = segmentOf("peak", true, true, std::vector<float>(5, -20));
  EXPECT_TRUE(structureNotes({loud}, {plain}, {}).empty());
  // The pair points past the end of a reference list of one and has to be passed over, not read.
  EXPECT_TRUE(structureNotes({loud}, {plain}, {{0, 1}}).empty());
  EXPECT_TRUE(structureNotes({loud}, {shorter}, {{0, 0}}).empty());
  EXPECT_TRUE(structureNotes({loud}, {unmeasured}, {{0, 0}}).empty());
  EXPECT_TRUE(structureNotes({unmeasured}, {loud}, {{0, 0}}).empty());
  // The second own segment is the one that differs.
  const std::vector<TLVRefNote> notes = structureNotes({plain, loud}, {plain}, matchSegments({plain, loud}, {plain}));
  ASSERT_EQ(notes.size(), 1u);
  // The index counts the own segments, not the reference's: both own segments are paired with
  // reference 0.
  EXPECT_EQ(notes[0].segment, 1);
}

TEST(RefPlusNotes, AFlatMixIsFoundAgainstAReferenceOfThreeStatesOrMore) {
  const testenv::BundleLanguage english("en");
  const auto segments = [](std::vector<std::string> states) {
    std::vector<TLVRefSegment> list;
    // All segments share the same bands, so no band finding can arise and the contrast finding
    // stands alone.
    for (const std::string& state : states) list.push_back(segmentOf(state, true, true));
    return list;
  };
  struct Case {
    std::vector<std::string> mine, refs;
    std::string body;  // empty: no finding
  };
  // Different states are counted, not segments: "full", "peak", "full" makes two, which is too few
  // in a reference for a finding. "loud" counts as a state of its own beside "thin" and "full".
  // Three own states against three give nothing.
  const Case cases[] = {
      {{"full", "peak", "full"}, {"empty", "mid", "full", "peak"}, "Your mix uses 2 loudness states, the reference 4."},
      {{"peak"}, {"thin", "full", "loud"}, "Your mix uses 1 loudness states, the reference 3."},
      {{"peak"}, {"full", "peak", "full"}, ""},
      {{"thin", "mid", "full"}, {"empty", "mid", "peak"}, ""},
  };
  for (const Case& c : cases) {
    const std::vector<TLVRefSegment> mine = segments(c.mine), refs = segments(c.refs);
    const std::vector<TLVRefNote> notes = structureNotes(mine, refs, matchSegments(mine, refs));
    if (c.body.empty()) {
      EXPECT_TRUE(notes.empty());
      continue;
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].severity, "warn");
    // Segment -1 with both times at 0 marks a finding about the whole mix, so code that uses the
    // index must test for it before looking up a segment.
    EXPECT_EQ(notes[0].segment, -1);
    EXPECT_EQ(notes[0].start, 0);
    EXPECT_EQ(notes[0].end, 0);
    EXPECT_EQ(notes[0].headline, "Little contrast between sections");
    EXPECT_EQ(notes[0].body, c.body);
    EXPECT_EQ(notes[0].suggestion, "Leave the quiet sections quieter so that the peaks stand out.");
  }
  // After the band findings.
  std::vector<TLVRefSegment> mine = segments({"peak"});
  // Raising the sub band by 10 dB leaves about 8.3 dB after the offset, enough for a band finding
  // against the "peak" reference. The mix still has one state against three, so both kinds of
  // finding come from a single call.
  mine[0].bands[0] = -10;
  const std::vector<TLVRefNote> both = structureNotes(mine, segments({"thin", "full", "peak"}), {{0, 2}});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].segment, 0);
  EXPECT_EQ(both[1].segment, -1);
}

TEST(RefPlusNotes, ABandWithoutItsOwnSuggestionGetsTheGenericOne) {
  // A bundle that lacks the cut text of the air band.
  QMap<QString, QString> texts = testenv::readStringsBundle("en");
  texts.remove("rp_s_cut_air");
  // A key without a text comes back as the key itself. The lambda holds a reference to the local
  // map, so the lookup must not outlive this test.
  languageLookup.fill([&texts](const QString& key) { return texts.value(key, key); });
  // The sign picks the text: above zero the cut, below zero the boost. The cut text of this band
  // was removed, so the generic one steps in, while the boost text next is still found.
  EXPECT_EQ(bandSuggestion("air", 3.04f), "Adjust this band by about 3.0 dB.");
  EXPECT_EQ(bandSuggestion("air", -3.04f), "Add air above 9 kHz with a gentle shelf.");
  // No band is called "side", so the generic text is used here too. It shows the amount without
  // its sign, and 6.25, exact in binary, is rounded to the even digit: 6.2.
  EXPECT_EQ(bandSuggestion("side", -6.25f), "Adjust this band by about 6.2 dB.");
  // Clears the lookup before the map it refers to is destroyed. The checks above are EXPECTs, so
  // this line is reached even when one of them fails.
  languageLookup.clear();
}

TEST(RefPlusNotes, GermanTextsTakeTheNumberThenTheBand) {
  const testenv::BundleLanguage german("de");
  // Highs and air move 3.25 dB in opposite directions, so the offset is 0 and the tie goes to the
  // highs, the lower band. 3.25 is exact in binary and is shown as 3.2, with a decimal point in
  // German too.
  TLVRefSegment own = segmentOf("thin", true, true, {-20, -20, -20, -20, -16.75f, -23.25f});
  own.start = 60;
  own.end = 64.5;
  const std::vector<TLVRefNote> notes = structureNotes({own}, {segmentOf("thin", true, true)}, {{0, 0}});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].headline, "1:00–1:04: dünner Abschnitt");
  EXPECT_EQ(notes[0].body, "3.2 dB mehr Höhen als der passende Abschnitt der Referenz");
}

// Every key the comparison builds at run time or names has a text in both languages.
TEST(RefPlusNotes, EveryKeyHasAnEnglishAndAGermanText) {
  std::vector<std::string> keys{"rp_b_more", "rp_b_less", "rp_h_flat", "rp_b_flat", "rp_s_flat", "rp_s_generic",
                                "rp_err_mine", "rp_err_ref", "rp_p_fold", "rp_p_mine", "rp_p_ref", "rp_p_compare"};
  for (const char* state : {"empty", "thin", "mid", "full", "peak"}) keys.push_back(std::string("rp_h_") + state);
  for (const TLVStructureBand& band : structureBands)
    for (const char* prefix : {"rp_band_", "rp_s_cut_", "rp_s_boost_"}) keys.push_back(prefix + std::string(band.name));
  for (const char* check : {"clip", "tp", "bass", "height", "lfe", "corr"})
    for (const char* part : {"_h", "_b", "_s"}) keys.push_back("rp_f_" + std::string(check) + part);
  // Covers numbered marks such as %1 or %1$@ as well as printf forms such as %.1f. Everything
  // after the per cent sign is optional, so a plain % in a text counts as a mark and must appear
  // in both languages.
  static const QRegularExpression placeholder(QStringLiteral(R"(%(?:[1-9]\$?)?[.0-9]*[@dfs1-9]?)"));
  const QMap<QString, QString> en = testenv::readStringsBundle("en"), de = testenv::readStringsBundle("de");
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const QString k = QString::fromStdString(key);
    // value() gives an empty string for an unknown key, so this catches a missing text as well as
    // an empty one.
    ASSERT_FALSE(en.value(k).isEmpty());
    ASSERT_FALSE(de.value(k).isEmpty());
    QStringList enMarks, deMarks;
    for (auto it = placeholder.globalMatch(en.value(k)); it.hasNext();) enMarks << it.next().captured(0);
    for (auto it = placeholder.globalMatch(de.value(k)); it.hasNext();) deMarks << it.next().captured(0);
    // Word order may differ between the languages, so the marks are compared sorted: the same
    // ones, equally often, in whatever order.
    enMarks.sort();
    deMarks.sort();
    EXPECT_EQ(enMarks, deMarks);
  }
}

}  // namespace

}  // namespace refplus_structure_test
