// The fold check of a multichannel own mix: energy shares by channel class
// against NumPy, the fold's true peak against libebur128, its bass gain
// against SciPy's Linkwitz-Riley sections, the clip limit, the log line and the
// findings with their strict limits.
#include "tools/reference/refplus_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "support/log_capture.h"
#include "support/numpy_levels.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "tools/python_fixtures.h"

namespace refplus_fold_test {

using namespace testsignals;

namespace {

constexpr double kRate = 48000;

// Seeded noise of its own in every channel, channel k at amplitude gains[k].
Channels noisePlanes(const std::vector<double>& gains, double seconds = 2) {
  Channels planes;
  for (size_t k = 0; k < gains.size(); ++k) planes.push_back(noise(gains[k], seconds, kRate, 40 + k));
  return planes;
}

// The headline keys of the findings (no language lookup: a key is its own text).
std::vector<std::string> findingKeys(const TLVRefFold& fold) {
  std::vector<std::string> keys;
  for (const TLVRefNote& note : foldFindings(fold)) {
    EXPECT_EQ(note.segment, -1);
    EXPECT_EQ(note.start, 0);
    EXPECT_EQ(note.end, 0);
    keys.push_back(note.headline);
  }
  return keys;
}

TEST(RefPlusFold, ChannelClassesFoldAndFindingsByLayout) {
  struct Case {
    const char* what;
    std::vector<double> gains;
    std::string layout;
    float bed, height, lfe;  // NaN: compared with NumPy below
    bool silentFold;
    std::vector<std::string> findings;  // empty: only the height finding is checked
  };
  const std::vector<double> six{0.3, 0.3, 0.2, 0.1, 0.2, 0.2};
  const std::vector<double> eight{0.3, 0.3, 0.2, 0.1, 0.2, 0.2, 0.2, 0.2};
  const Case cases[] = {
      {"5.1", six, "5.1", NAN, 0, NAN, false, {}},
      {"7.1", eight, "7.1", NAN, 0, NAN, false, {}},
      {"4 ch", {0.3, 0.3, 0.3, 0.3}, "4 ch", 100, 0, 0, true, {"rp_f_height_h", "rp_f_corr_h"}},
      {"LFE only", {0, 0, 0, 0.3, 0, 0}, "5.1", 0, 0, 100, true, {"rp_f_height_h", "rp_f_lfe_h", "rp_f_corr_h"}},
      {"silence", {0, 0, 0, 0, 0, 0}, "5.1", 0, 0, 0, true, {"rp_f_height_h", "rp_f_corr_h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto channels = int64_t(c.gains.size());
    const TLVRefFold fold = foldCheck(interleave(noisePlanes(c.gains)), channels, kRate);
    EXPECT_EQ(fold.channels, channels);
    EXPECT_EQ(fold.layout, c.layout);
    if (!std::isnan(c.bed)) {
      EXPECT_EQ(fold.bedShare, c.bed);
      EXPECT_EQ(fold.lfeShare, c.lfe);
    }
    EXPECT_EQ(fold.heightShare, c.height);
    if (c.silentFold) {
      EXPECT_EQ(fold.foldPeakDB, -120);
      EXPECT_EQ(fold.foldTruePeak, -120);
      EXPECT_EQ(fold.correlation, 0);
      EXPECT_FALSE(fold.clipRisk);
    }
    const std::vector<std::string> found = findingKeys(fold);
    if (c.findings.empty()) {
      EXPECT_NE(std::ranges::find(found, "rp_f_height_h"), found.end());
    } else {
      EXPECT_EQ(found, c.findings);
    }
    if (!std::isnan(c.bed)) continue;
    // Shares of a layout with every class but heights, as NumPy sums them.
    const std::vector<double> judge = testenv::numpyChannelLevelsDBFS(noisePlanes(c.gains));
    double bed = 0, lfe = 0;
    for (size_t k = 0; k < judge.size(); ++k) (k == 3 ? lfe : bed) += std::pow(10.0, judge[k] / 10);
    EXPECT_NEAR(fold.bedShare, bed / (bed + lfe) * 100, 0.05);
    EXPECT_NEAR(fold.lfeShare, lfe / (bed + lfe) * 100, 0.05);
  }
  // Nothing to measure.
  for (const auto& [samples, channels] :
       std::vector<std::pair<std::vector<float>, int64_t>>{{{0.5f, 0.5f}, 2}, {{0.5f, 0.5f}, 6}, {{}, 12}}) {
    const TLVRefFold fold = foldCheck(samples, channels, kRate);
    EXPECT_EQ(fold.layout, layoutNameForCount(channels));
    EXPECT_EQ(fold.foldPeakDB, -144);
    EXPECT_EQ(fold.foldTruePeak, -144);
    EXPECT_EQ(fold.bedShare, 0);
    EXPECT_EQ(foldFindings(fold).size(), channels < 3 ? 0u : 2u);
  }
}

// A 7.1.4 mix: shares as NumPy sums the channel energies, the fold's true peak
// as libebur128 reads it, the bass gain as SciPy's Butterworth sections
// (twice each way) give it on the two mid signals.
TEST(RefPlusFold, SharesTruePeakAndBassGainAgreeWithIndependentJudges) {
  const std::vector<double> gains{0.3, 0.25, 0.1, 0.4, 0.1, 0.1, 0.1, 0.1, 0.05, 0.05, 0.04, 0.04};
  const Channels planes = noisePlanes(gains, 3);
  const std::vector<float> mix = interleave(planes);
  const TLVRefFold fold = foldCheck(mix, 12, kRate);
  EXPECT_EQ(fold.layout, "7.1.4");

  const std::vector<float> stereo = foldDownToStereo(mix, 12);
  const std::string mixPath = toolstest::rawFloats("refplus_mix", mix);
  const std::string foldPath = toolstest::rawFloats("refplus_fold", stereo);
  const std::vector<double> judge = toolstest::pythonNumbers(
      "import numpy as np, scipy.signal as s\n"
      "x = np.fromfile('" + mixPath + "', '<f4').astype(np.float64).reshape(-1, 12)\n"
      "f = np.fromfile('" + foldPath + "', '<f4').astype(np.float64).reshape(-1, 2)\n"
      "e = (x * x).sum(axis=0)\n"
      "lfe = e[3]; height = e[8:].sum(); bed = e.sum() - lfe - height\n"
      "print('%.6f %.6f %.6f' % (bed / e.sum() * 100, height / e.sum() * 100, lfe / e.sum() * 100))\n"
      "sos = np.vstack([s.butter(2, 20, 'highpass', fs=48000, output='sos')] * 2 +"
      " [s.butter(2, 180, 'lowpass', fs=48000, output='sos')] * 2)\n"
      "db = lambda v: 20 * np.log10(np.sqrt(np.mean(v * v)))\n"
      "print('%.6f' % (db(s.sosfilt(sos, (f[:, 0] + f[:, 1]) * 0.5)) - db(s.sosfilt(sos, x.mean(axis=1)))))\n");
  ASSERT_EQ(judge.size(), 4u);
  EXPECT_NEAR(fold.bedShare, judge[0], 1e-3);
  EXPECT_NEAR(fold.heightShare, judge[1], 1e-3);
  EXPECT_NEAR(fold.lfeShare, judge[2], 1e-3);
  EXPECT_NEAR(fold.bassGainDB, judge[3], 0.01);

  const Channels foldPlanes{extractChannel(stereo, 2, 0), extractChannel(stereo, 2, 1)};
  EXPECT_NEAR(fold.foldTruePeak, ebur128Measure(foldPlanes, kRate, {1, 1}).truePeakDB, 0.3);
  EXPECT_NEAR(fold.foldLevelDB, rmsDB(stereo) - rmsDB(mix), 1e-6);
  EXPECT_NEAR(fold.correlation, normalizedCorrelation(foldPlanes[0], foldPlanes[1]), 1e-6);
  // Heights about 2 % of the energy, the LFE about 40 %; the mean of twelve
  // uncorrelated channels holds far less bass than the fold's mid; the shared
  // centre is too weak to correlate left and right.
  EXPECT_EQ(findingKeys(fold),
            (std::vector<std::string>{"rp_f_bass_h", "rp_f_height_h", "rp_f_lfe_h", "rp_f_corr_h"}));
}

// The left front and the LFE carry one 100 Hz sine, the LFE at twice the
// amplitude and inverted: the fold keeps the left alone, at 3/5 of the mix's
// power (-2.2 dB), and its mid has three times the bass of the channel mean
// (+9.5 dB). The sine's crest sits on a sample: the peak is its amplitude.
TEST(RefPlusFold, ClipRiskStartsAboveFullScaleAndTheLogShowsTheFold) {
  struct Case {
    double amplitude;
    bool clip;
    std::string peak;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {0.5, false, "-6.02", {"rp_f_bass_h", "rp_f_height_h", "rp_f_lfe_h", "rp_f_corr_h"}},
      {1.0, false, "0.00", {"rp_f_tp_h", "rp_f_bass_h", "rp_f_height_h", "rp_f_lfe_h", "rp_f_corr_h"}},
      {1.001, true, "0.01", {"rp_f_clip_h", "rp_f_bass_h", "rp_f_height_h", "rp_f_lfe_h", "rp_f_corr_h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amplitude);
    const std::vector<float> tone = sine(100, c.amplitude, 2, kRate);
    std::vector<float> lfe = sine(100, -2 * c.amplitude, 2, kRate);
    const std::vector<float> none(tone.size(), 0.0f);
    LogCapture log(TALVENLogLevel::info);
    const TLVRefFold fold = foldCheck(interleave({tone, none, none, lfe, none, none}), 6, kRate);
    EXPECT_EQ(fold.clipRisk, c.clip);
    EXPECT_NEAR(fold.foldLevelDB, 10 * std::log10(0.6), 0.01);
    EXPECT_NEAR(fold.bassGainDB, 20 * std::log10(3.0), 0.01);
    EXPECT_EQ(log.startingWith("RefPlus Fold:"),
              std::vector<std::string>{"RefPlus Fold: 5.1 · Pegel -2.2 dB · Bass +9.5 dB · Peak " + c.peak +
                                       (c.clip ? " · UEBERSTEUERT" : "")});
    EXPECT_EQ(findingKeys(fold), c.findings);
  }
}

// The log rounds to one decimal and always signs the level and bass changes.
// The left front and the LFE carry a 100 Hz sine, the LFE inverted at 3.66
// times it: the fold's mid has 1.04 dB more bass than the channel mean. The
// right carries a 5 kHz sine, far above the bass band, that sets the fold's
// level to -2.345 dB of the mix's (NumPy gives -2.3452 and +1.0402).
TEST(RefPlusFold, TheLogRoundsTheChangesToOneSignedDecimal) {
  const std::vector<float> left = sine(100, 0.2, 2, kRate), lfe = sine(100, -0.732292, 2, kRate);
  const std::vector<float> right = sine(5000, 0.298796, 2, kRate), none(left.size(), 0.0f);
  LogCapture log(TALVENLogLevel::info);
  const TLVRefFold fold = foldCheck(interleave({left, right, none, lfe, none, none}), 6, kRate);
  EXPECT_NEAR(fold.foldLevelDB, -2.345, 0.002);
  EXPECT_NEAR(fold.bassGainDB, 1.04, 0.002);
  EXPECT_EQ(log.startingWith("RefPlus Fold:"),
            std::vector<std::string>{"RefPlus Fold: 5.1 · Pegel -2.3 dB · Bass +1.0 dB · Peak -10.49"});
}

TEST(RefPlusFold, FindingLimitsAreStrict) {
  TLVRefFold atLimits;
  atLimits.channels = 6;
  atLimits.foldTruePeak = -1.0f;
  atLimits.bassGainDB = 3.0f;
  atLimits.heightShare = 4.0f;
  atLimits.lfeShare = 12.0f;
  atLimits.correlation = 0.2f;
  EXPECT_TRUE(foldFindings(atLimits).empty());

  TLVRefFold past = atLimits;
  past.foldTruePeak = -0.99f;
  past.bassGainDB = 3.01f;
  past.heightShare = 3.99f;
  past.lfeShare = 12.01f;
  past.correlation = 0.19f;
  const std::vector<TLVRefNote> notes = foldFindings(past);
  std::vector<std::pair<std::string, std::string>> rows;
  for (const TLVRefNote& n : notes) rows.emplace_back(n.severity, n.body);
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"warn", "rp_f_tp_b"},
                                                                     {"warn", "rp_f_bass_b"},
                                                                     {"warn", "rp_f_height_b"},
                                                                     {"warn", "rp_f_lfe_b"},
                                                                     {"warn", "rp_f_corr_b"}}));
  EXPECT_EQ(notes[0].suggestion, "rp_f_tp_s");
  EXPECT_NE(notes[0].id, notes[1].id);

  past.clipRisk = true;
  EXPECT_EQ(foldFindings(past).front().severity, "fail");
  EXPECT_EQ(foldFindings(past).front().body, "rp_f_clip_b");
  EXPECT_EQ(foldFindings(past).size(), 5u);
  past.channels = 2;
  EXPECT_TRUE(foldFindings(past).empty());
}

}  // namespace

}  // namespace refplus_fold_test
