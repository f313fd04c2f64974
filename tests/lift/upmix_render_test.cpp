// The upmix render against independent judges: SciPy's Butterworth sections
// for the bass split, NumPy for the fold and the height band, sox for the
// level of the written file; the channel delays of the recipe, the groups of
// every layout by its own labels, the peak safety, silence, the errors, and a
// cancel at every stage.
#include "lift/upmix_channels.h"
#include "lift/upmix_render.h"
#include "lift/upmix_wav.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>

#include "core/jobs.h"
#include "core/speaker_layout.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/python_fixtures.h"

namespace upmix_render_test {

namespace {

// stereoFile and the tests that write WAVs of their own all use this one folder, so each file name
// belongs to a single test; a second use would overwrite the first file.
std::string folder() { return testenv::scratchFolder("upmix_render"); }

// The same size, level and seed give the same samples again. The fold test relies on this: it
// calls noise a second time to get the input it wrote, instead of reading the file back.
std::vector<float> noise(size_t n, float level, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-level, level);
  std::vector<float> x(n);
  for (float& v : x) v = uniform(random);
  return x;
}

std::vector<float> tone(size_t n, double hz, float level, double rate = 48000) {
  std::vector<float> x(n);
  // The phase is computed afresh from the sample index in double and narrowed only at the end, so
  // no rounding error builds up over a long tone.
  for (size_t j = 0; j < n; ++j) x[j] = level * static_cast<float>(std::sin(2 * M_PI * hz * double(j) / rate));
  return x;
}

std::string stereoFile(const std::string& name, const std::vector<float>& left, const std::vector<float>& right,
                       double rate = 48000) {
  const std::string path = folder() + "/" + name + ".wav";
  testenv::writeFloatWav(path, {left, right}, rate);
  return path;
}

using toolstest::pythonNumbers;
using toolstest::rawFloats;

// Picks one channel out of the interleaved samples: sample j of channel i lies at j * channels +
// i. A run that failed early reports 0 channels, which would divide by zero here, so callers check
// the run's error first.
std::vector<float> channel(const TLVUpmixRun& run, size_t index) {
  const auto count = static_cast<size_t>(run.result.channels);
  std::vector<float> x(run.samples.size() / count);
  for (size_t j = 0; j < x.size(); ++j) x[j] = run.samples[j * count + index];
  return x;
}

// The natural model without the transient hold, so that delayed channels
// compare sample for sample.
TLVUpmixModel steadyModel() {
  TLVUpmixModel model = TLVUpmixModel::byID("natural");
  model.transientHold = 0;
  return model;
}

TEST(UpmixChannels, EveryLayoutTakesItsGroupsFromItsOwnLabels) {
  using G = UpmixGroup;
  // The second number is the side: 1 for left, -1 for right, 0 for the middle. Both LFE labels
  // carry 1 although they belong to no side. The groups do not simply follow the names either: Lc
  // and Rc count as side, not front, and M counts as center.
  const struct {
    const char* label;
    UpmixChannelRole role;
  } rows[] = {{"L", {G::front, 1}},   {"R", {G::front, -1}},   {"C", {G::center, 0}},  {"LFE", {G::lfe, 1}},
              {"LFE2", {G::lfe, 1}},  {"Lc", {G::side, 1}},    {"Rc", {G::side, -1}}, {"Ls", {G::side, 1}},
              {"Rs", {G::side, -1}},  {"Lss", {G::side, 1}},   {"Rss", {G::side, -1}}, {"Lw", {G::wide, 1}},
              {"Rw", {G::wide, -1}},  {"Lrs", {G::rear, 1}},   {"Rrs", {G::rear, -1}}, {"Cs", {G::rear, 0}},
              {"Ltf", {G::top, 1}},   {"Rtf", {G::top, -1}},   {"Ltb", {G::top, 1}},   {"Rtb", {G::top, -1}},
              {"Rts", {G::top, -1}},   {"Lts", {G::top, 1}},   {"Ctf", {G::top, 0}},
              {"Cts", {G::top, 0}},   {"Ctb", {G::top, 0}},    {"Cbf", {G::silent, 0}}, {"Lbf", {G::silent, 1}},
              {"Rbf", {G::silent, -1}}, {"M", {G::center, 0}}};
  for (const auto& row : rows) EXPECT_EQ(upmixChannelRole(row.label), row.role) << row.label;
  // Every label of every table has its place (none falls to "side" unnamed).
  for (const std::string_view key : speakerLayoutTableKeys)
    for (const TLVLayoutSpeaker& speaker : speakerLayout(key)) {
      // The rows above double as the list of known labels: a label added to a layout table fails
      // here until it gets a row, and with it an expected role.
      bool named = false;
      for (const auto& row : rows) named = named || speaker.label == row.label;
      EXPECT_TRUE(named) << key << " " << speaker.label;
    }
}

TEST(UpmixRender, TheBassSplitMatchesTwoButterworthSectionsOfSciPy) {
  const size_t n = 24000;
  const std::vector<float> left = noise(n, 0.3f, 1);
  // With a silent right channel the left front depends on the left input alone: the low band stays
  // whole and the upper band is scaled by 1 - 0.5 * 0.55 = 0.725, which is the formula the script
  // evaluates.
  const std::string path = stereoFile("bass_split", left, std::vector<float>(n, 0.0f));
  const TLVUpmixModel model = steadyModel();
  const TLVUpmixRun run = upmixStereo(path, "7.1.4", model, {});
  ASSERT_EQ(run.result.err, "");
  // The left front is L_low + (1 - centre / 2) L_high, each an LR4 from silence.
  const std::string script =
      "import numpy as np\nfrom scipy import signal\n"
      "x = np.fromfile('" + rawFloats("bass_in", left) + "', dtype='<f4').astype(np.float64)\n"
      "y = np.fromfile('" + rawFloats("bass_out", channel(run, 0)) + "', dtype='<f4').astype(np.float64)\n"
      "def lr4(kind, v):\n"
      "    b, a = signal.butter(2, 100.0, btype=kind, fs=48000)\n"
      "    return signal.lfilter(b, a, signal.lfilter(b, a, v))\n"
      "ref = lr4('low', x) + (1 - 0.5 * np.float32(0.55)) * lr4('high', x)\n"
      "print('%.9f' % np.max(np.abs(ref - y)))\n";
  const std::vector<double> numbers = pythonNumbers(script);
  ASSERT_EQ(numbers.size(), 1u);
  // The largest difference of any single sample counts, not an average, so one wrong sample in the
  // 24,000 is enough to fail. Against noise of up to 0.3 the limit is about one part in 3,000.
  EXPECT_LT(numbers[0], 1e-4);
}

TEST(UpmixRender, EachChannelStartsAfterItsDelay) {
  // An impulse on the left: S_high starts at once, so each surround and height
  // channel's first sample is its delay. natural at 48 kHz: D 768, H 384.
  std::vector<float> left(4000, 0.0f);
  left[0] = 0.5f;
  const std::string path = stereoFile("impulse", left, std::vector<float>(left.size(), 0.0f));
  const TLVUpmixRun run = upmixStereo(path, "7.1.4", TLVUpmixModel::byID("natural"), {});
  ASSERT_EQ(run.result.err, "");
  ASSERT_EQ(run.result.channels, 12);
  // Worked out: index 4 gives 37 * 4 = 148 and 768 + 148 = 916. The rears, 6 and 7, add H = 384,
  // so index 6 starts at 990 + 384 = 1374. The heights, 8 and 10, take a third in whole samples:
  // 1064 / 3 = 354 and 1138 / 3 = 379. None of these indices reaches the wrap at 385; the largest
  // product is 370.
  const struct {
    size_t index;
    size_t first;  // d_i = 768 + (37 i mod 385), by group
  } rows[] = {{4, 916}, {5, 953}, {6, 990 + 384}, {7, 1027 + 384}, {8, 1064 / 3}, {10, 1138 / 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    const std::vector<float> x = channel(run, row.index);
    // Exact zeros before the delay and a non-zero sample right at it pin the delay to the sample;
    // either check alone would let it be off in one direction. ASSERT stops at the first wrong
    // sample instead of reporting hundreds.
    for (size_t j = 0; j < row.first; ++j) ASSERT_EQ(x[j], 0.0f) << j;
    EXPECT_NE(x[row.first], 0.0f);
  }
  EXPECT_EQ(channel(run, 3), std::vector<float>(left.size(), 0.0f));  // LFE
}

TEST(UpmixRender, SidesCarryTheSideSignalWithOppositeSignsAndVanishForEqualChannels) {
  const size_t n = 9600;
  // Two seeds make the channels differ, so that left minus right is not zero and the sides have
  // something to carry.
  const std::vector<float> left = noise(n, 0.3f, 2), right = noise(n, 0.3f, 3);
  const TLVUpmixRun run = upmixStereo(stereoFile("wide", left, right), "7.1.4", steadyModel(), {});
  ASSERT_EQ(run.result.err, "");
  // Lss is delayed 916 samples, Rss 953: the same signal, inverted, 37 later.
  const std::vector<float> lss = channel(run, 4), rss = channel(run, 5);
  // The loop starts where Lss does, so the first pair compared is rss[953] with -lss[916]. The
  // bound j + 37 < n leaves out the last 37 samples of Lss, whose partners would fall past the end
  // of the file.
  for (size_t j = 916; j + 37 < n; ++j) ASSERT_FLOAT_EQ(rss[j + 37], -lss[j]) << j;

  const TLVUpmixRun mono = upmixStereo(stereoFile("equal", left, left), "7.1.4", steadyModel(), {});
  ASSERT_EQ(mono.result.err, "");
  // Identical inputs cancel to exactly zero in left minus right, so both sides are compared
  // without a tolerance, and the side share below must be 0 as well.
  EXPECT_EQ(channel(mono, 4), std::vector<float>(n, 0.0f));
  EXPECT_EQ(channel(mono, 5), std::vector<float>(n, 0.0f));
  EXPECT_EQ(channel(mono, 0), channel(mono, 1));
  EXPECT_EQ(mono.result.sideShare, 0.0f);
  // The rears carry only the mid's upper band, on both sides alike (Rrs 37 samples later).
  const std::vector<float> lrs = channel(mono, 6), rrs = channel(mono, 7);
  // 1374 = 768 + 222 + 384 is the delay of Lrs, and Rrs follows at 1411. Unlike the sides, the two
  // rears have the same sign.
  for (size_t j = 1374; j + 37 < n; ++j) ASSERT_FLOAT_EQ(rrs[j + 37], lrs[j]) << j;
  EXPECT_GT(mono.result.rearShare, 0.0f);
}

TEST(UpmixRender, AHotInputIsBroughtToTheSafetyPeak) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const size_t n = 48000;
  // Both channels peak at 1.5, above full scale, which only a float file can hold. The tone of 60
  // Hz lies below the 100 Hz split.
  const TLVUpmixRun run =
      upmixStereo(stereoFile("hot", tone(n, 60, 1.5f), tone(n, 60, 1.5f)), "5.1", TLVUpmixModel::byID("club"), {});
  ASSERT_EQ(run.result.err, "");
  EXPECT_LT(run.result.trimApplied, 0.0f);
  // The peak is given in decibels: 20 * log10(0.99) is about -0.0873.
  EXPECT_NEAR(run.result.outPeak, 20 * std::log10(0.99), 1e-4);
  const std::string path = folder() + "/hot_51.wav";
  // The file is written with 32 bits, the float format, so no rounding to integer steps shifts the
  // peak that sox reads.
  ASSERT_EQ(writeUpmixWAV(run.samples, run.result.channels, path, 32, run.result.rate), "");
  // sox's peak over all channels, in dBFS to two decimals.
  std::string stats;
  // sox prints its statistics on the error stream, hence the redirection; -n stands for no output
  // file.
  testenv::run("sox '" + path + "' -n stats 2>&1", &stats);
  const size_t at = stats.find("Pk lev dB");
  ASSERT_NE(at, std::string::npos) << stats;
  // The offset 9 skips the label "Pk lev dB" itself, and the first number after it is the overall
  // column. -0.0873 is printed as -0.09; the tolerance of 0.006 absorbs rounding but still rejects
  // the neighbouring values -0.08 and -0.10.
  EXPECT_NEAR(testenv::numberIn(stats.substr(at + 9)), -0.09, 0.006) << stats;
}

TEST(UpmixRender, SilenceMeasuresNothing) {
  const TLVUpmixRun run = upmixStereo(stereoFile("silence", std::vector<float>(4800), std::vector<float>(4800)),
                                      "7.1.4", TLVUpmixModel::byID("natural"), {});
  ASSERT_EQ(run.result.err, "");
  // Silence that was measured reads -120, while the cancel test below finds a peak that was never
  // measured at -144 or lower. The two cases stay distinguishable.
  EXPECT_EQ(run.result.inPeak, -120.0f);
  EXPECT_EQ(run.result.outPeak, -120.0f);
  // Input and fold both have zero energy here, so a plain ratio in decibels would be undefined;
  // the result has to be 0 instead. The same goes for the shares of a total that is zero.
  EXPECT_EQ(run.result.foldDelta, 0.0f);
  EXPECT_EQ(run.result.frontShare + run.result.sideShare + run.result.rearShare + run.result.topShare, 0.0f);
  // Silence is still rendered in full: 12 channels of 4800 frames, 57,600 samples.
  EXPECT_EQ(run.samples.size(), 12u * 4800);
}

TEST(UpmixRender, InputsAndLayoutsItCannotRenderFailWithTheirTexts) {
  // The expected errors are the finished English sentences, not their keys, so the language has to
  // be fixed before the first render.
  testenv::BundleLanguage english(QStringLiteral("en"));
  const std::string mono = folder() + "/mono.wav";
  testenv::writeFloatWav(mono, {tone(4800, 440, 0.2f)});
  const std::string six = folder() + "/six.wav";
  testenv::writeFloatWav(six, std::vector<std::vector<float>>(6, tone(4800, 440, 0.2f)), 44100);
  const std::string text = folder() + "/notes.wav";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // render opens the file.
  std::ofstream(text) << "not audio";
  const struct {
    std::string path;
    std::string layout;
    std::string err;
  } rows[] = {
      {mono, "7.1.4", "The upmix needs a stereo file; this one has 1 channels."},
      {six, "7.1.4", "The upmix needs a stereo file; this one has 6 channels."},
      {text, "7.1.4", "The file could not be read."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const TLVUpmixRun run = upmixStereo(row.path, row.layout, TLVUpmixModel::byID("natural"), {});
    EXPECT_EQ(run.result.err, row.err);
    EXPECT_TRUE(run.samples.empty());
    EXPECT_EQ(run.result.layout, row.layout);
    EXPECT_EQ(run.result.channels, 0);
    EXPECT_EQ(run.result.seconds, 0.0);
    // The file with six channels has a rate of 44100, yet 48000 is expected: an input that is
    // refused leaves the rate at its default and passes on nothing of its own.
    EXPECT_EQ(run.result.rate, 48000.0);
  }
  // A key without a table of its own: the file's length and rate are kept.
  const std::string stereo = stereoFile("short44", tone(22050, 440, 0.2f), tone(22050, 440, 0.2f), 44100);
  const TLVUpmixRun run = upmixStereo(stereo, "9.9", TLVUpmixModel::byID("natural"), {});
  EXPECT_EQ(run.result.err, "The layout 9.9 has no speakers.");
  EXPECT_TRUE(run.samples.empty());
  EXPECT_EQ(run.result.channels, 0);
  // 22,050 frames at 44,100 Hz are 0.5 seconds. Length and rate are known although the layout
  // fails, so the file is read before the layout is refused.
  EXPECT_DOUBLE_EQ(run.result.seconds, 0.5);
  EXPECT_EQ(run.result.rate, 44100.0);
}

TEST(UpmixRender, ACancelStopsAtTheNextStage) {
  const std::string path = stereoFile("cancel", noise(9600, 0.3f, 4), noise(9600, 0.3f, 5));
  const char* stages[] = {"up_p_read",       "up_p_split", "up_p_bass",  "up_p_top",
                          "up_p_transients", "up_p_place", "up_p_check", "up_p_fold"};
  for (size_t k = 0; k < std::size(stages); ++k) {
    SCOPED_TRACE(stages[k]);
    // The previous round left the flag set; without this reset the next run would be cancelled
    // before it reached its own stage.
    jobCancelRequested = false;
    std::vector<std::string> seen;
    const TLVUpmixRun run = upmixStereo(path, "7.1.4", TLVUpmixModel::byID("natural"),
                                        [&](const QString& text, double) {
                                          seen.push_back(text.toStdString());
                                          // The cancel is raised from inside the progress call
                                          // that announces stage k. The count k + 1 below then
                                          // means that no later stage was announced.
                                          if (text == QLatin1String(stages[k])) jobCancelRequested = true;
                                        });
    EXPECT_EQ(run.result.err, "job_aborted");
    EXPECT_TRUE(run.samples.empty());
    EXPECT_EQ(seen.size(), k + 1);
    // What was measured before the stage stays.
    EXPECT_EQ(run.result.channels, k == 0 ? 0 : 12);
    // The input peak is known once the bass stage is announced, so it is measured during the
    // split; the output peak is known once the fold is announced, so it is measured during the
    // check. The channel count is already there when the split begins.
    EXPECT_EQ(run.result.inPeak > -144.0f, k >= 2);
    EXPECT_EQ(run.result.outPeak > -144.0f, k >= 7);
  }
  // The flag outlives this test, and left set it would abort the renders of the tests that follow.
  // The loop uses only EXPECT, so a failed check does not return before this line.
  jobCancelRequested = false;
}

TEST(UpmixRender, HeightsCarryOnlyTheUpperBandAndLFEAndBottomStaySilent) {
  const size_t n = 48000;
  // The low tones differ between left and right, so they are present in both the sum and the
  // difference of the channels. The 12 kHz tone is the same in both and therefore only in the sum.
  std::vector<float> left = tone(n, 200, 0.3f), right = tone(n, 250, 0.3f);
  const std::vector<float> high = tone(n, 12000, 0.1f);
  for (size_t j = 0; j < n; ++j) {
    left[j] += high[j];
    right[j] += high[j];
  }
  const std::string path = stereoFile("bands", left, right);
  for (const char* layout : {"5.1.2", "7.1.2", "22.2"}) {
    SCOPED_TRACE(layout);
    // Without the transient hold: its gain, following the whole band, would
    // mix the upper band's neighbours down into the low one.
    const TLVUpmixRun run = upmixStereo(path, layout, steadyModel(), {});
    ASSERT_EQ(run.result.err, "");
    const auto speakers = speakerLayout(layout);
    // Index i below serves both the label list and the interleaved channels, which works only if
    // the two have the same length and order.
    ASSERT_EQ(static_cast<size_t>(run.result.channels), speakers.size());
    for (size_t i = 0; i < speakers.size(); ++i) {
      SCOPED_TRACE(std::string(speakers[i].label));
      const UpmixGroup group = upmixChannelRole(speakers[i].label).group;
      const std::vector<float> x = channel(run, i);
      // These channels have to be exact zeros; even a faint remainder of a filter would fail.
      if (group == UpmixGroup::lfe || group == UpmixGroup::silent) {
        EXPECT_EQ(x, std::vector<float>(n, 0.0f));
        continue;
      }
      if (group != UpmixGroup::top) continue;
      // The tones' levels in the steady second half, by NumPy's FFT.
      const std::string script =
          "import numpy as np\n"
          "x = np.fromfile('" + rawFloats("top", x) + "', dtype='<f4').astype(np.float64)[24000:]\n"
          "s = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
          "f = np.fft.rfftfreq(len(x), 1 / 48000)\n"
          "low = s[(f > 150) & (f < 300)].max()\n"
          "high = s[(f > 11500) & (f < 12500)].max()\n"
          "print('%.3f' % (20 * np.log10(high / max(low, 1e-30))))\n";
      // The script drops the first 24,000 samples, where the filters settle. The 24,000 left give
      // bins 2 Hz apart, so 200, 250 and 12,000 Hz each fall on a bin. The floor of 1e-30 avoids a
      // division by zero if no low tone is left at all.
      const std::vector<double> numbers = pythonNumbers(script);
      ASSERT_EQ(numbers.size(), 1u);
      // 80 dB means the upper tone is 10,000 times stronger in amplitude, although it went in at a
      // third of the level of the low ones.
      EXPECT_GT(numbers[0], 80.0);
    }
  }
}

TEST(UpmixRender, TheFoldChangeMatchesANumPyFoldByTheLayoutsLabels) {
  const size_t n = 24000;
  const std::string path = stereoFile("fold", noise(n, 0.3f, 6), noise(n, 0.2f, 7));
  for (const char* layout : {"7.1.4", "22.2", "auro11.1"}) {
    SCOPED_TRACE(layout);
    const TLVUpmixRun run = upmixStereo(path, layout, TLVUpmixModel::byID("wide"), {});
    ASSERT_EQ(run.result.err, "");
    std::string gains;
    for (const TLVLayoutSpeaker& speaker : speakerLayout(layout)) {
      const std::string label(speaker.label);
      // The order of the cases matters. L and R must match whole before any prefix is tried, and
      // LFE must come before the prefix L, or the LFE would be folded into the left at -3 dB.
      // Labels that start with neither letter, such as C, go to both sides. Each pair is a
      // channel's weight in the left and right fold.
      const char* g = label == "L"                 ? "(1,0)"
                      : label == "R"               ? "(0,1)"
                      : label.starts_with("LFE")   ? "(0,0)"
                      : label.starts_with('L')     ? "(g,0)"
                      : label.starts_with('R')     ? "(0,g)"
                                                   : "(g,g)";
      gains += std::string(g) + ",";
    }
    const std::string script =
        "import numpy as np\n"
        "g = 10 ** (-3 / 20)\n"
        "w = np.array([" + gains + "])\n"
        "y = np.fromfile('" + rawFloats("fold_out", run.samples) + "', dtype='<f4').astype(np.float64).reshape(-1, " +
        std::to_string(run.result.channels) + ")\n"
        "fold = y @ w\n"
        "print('%.6f' % (10 * np.log10((fold ** 2).sum())))\n";
    const std::vector<double> numbers = pythonNumbers(script);
    ASSERT_EQ(numbers.size(), 1u);
    // The input's energy, summed here in double.
    double in = 0;
    const std::vector<float> l = noise(n, 0.3f, 6), r = noise(n, 0.2f, 7);
    for (size_t j = 0; j < n; ++j) in += double(l[j]) * l[j] + double(r[j]) * r[j];
    // Both energies are sums over left and right in decibels, so their difference is the change of
    // level. For example, a fold with twice the input's energy would give about +3.01.
    EXPECT_NEAR(run.result.foldDelta, numbers[0] - 10 * std::log10(in), 0.05);
  }
}

// Uncorrelated left and right, as a mix's wide parts are: folded back to
// stereo by NumPy every layout keeps the input's energy within 1 dB, 22.2 too,
// whose Lc and Rc carry no second copy of L and R.
TEST(UpmixRender, EveryLayoutFoldsBackToTheInputsLevelWithinOneDecibel) {
  const size_t n = 48000;
  const std::vector<float> l = noise(n, 0.3f, 11), r = noise(n, 0.3f, 12);
  const std::string path = stereoFile("uncorrelated", l, r);
  double in = 0;
  for (size_t j = 0; j < n; ++j) in += double(l[j]) * l[j] + double(r[j]) * r[j];
  for (const std::string_view key : speakerLayoutTableKeys) {
    const std::string layout(key);
    SCOPED_TRACE(layout);
    const TLVUpmixRun run = upmixStereo(path, layout, TLVUpmixModel::byID("natural"), {});
    ASSERT_EQ(run.result.err, "");
    if (run.result.channels < 3) continue;  // a fold of one or two channels is the output itself
    std::string gains;
    for (const TLVLayoutSpeaker& speaker : speakerLayout(layout)) {
      const std::string label(speaker.label);
      gains += label == "L"                 ? "(1,0),"
               : label == "R"               ? "(0,1),"
               : label.starts_with("LFE")   ? "(0,0),"
               : label.starts_with('L')     ? "(g,0),"
               : label.starts_with('R')     ? "(0,g),"
                                            : "(g,g),";
    }
    // The weights were appended in the layout's speaker order, so row i of w belongs to column i
    // of y, and y @ w yields two columns, the left and right fold.
    const std::vector<double> numbers = pythonNumbers(
        "import numpy as np\n"
        "g = 10 ** (-3 / 20)\n"
        "w = np.array([" + gains + "])\n"
        "y = np.fromfile('" + rawFloats("fold_" + layout, run.samples) + "', dtype='<f4').astype(np.float64)"
        ".reshape(-1, " + std::to_string(run.result.channels) + ")\n"
        "print('%.6f' % (10 * np.log10(((y @ w) ** 2).sum())))\n");
    ASSERT_EQ(numbers.size(), 1u);
    const double delta = numbers[0] - 10 * std::log10(in);
    // In energy, 1 dB either way allows a factor between about 0.79 and 1.26. The next check is
    // separate: it compares the render's own figure with this one, whatever its size.
    EXPECT_LE(std::abs(delta), 1.0);
    EXPECT_NEAR(run.result.foldDelta, delta, 0.05);
  }
}

TEST(UpmixRender, TheLogLineNamesTheModelLayoutSharesAndFold) {
  LogCapture log(TALVENLogLevel::info);
  const TLVUpmixRun run =
      upmixStereo(stereoFile("log", noise(4800, 0.3f, 8), noise(4800, 0.3f, 9)), "7.1.4", TLVUpmixModel::byID("club"), {});
  // The capture began before the render and ends here, before its lines are read.
  log.finish();
  ASSERT_EQ(run.result.err, "");
  // The shares come from the same run, so this checks that the line agrees with the result, not
  // that the shares are right. The text stops after "Fold ", which leaves the fold's value
  // unchecked.
  const std::string expected =
      "Upmix club -> 7.1.4: 12 Kanaele · Front " + testenv::fixedText(run.result.frontShare, 0) + "% Seite " +
      testenv::fixedText(run.result.sideShare, 0) + "% Hinten " + testenv::fixedText(run.result.rearShare, 0) +
      "% Oben " + testenv::fixedText(run.result.topShare, 0) + "% · Fold ";
  bool found = false;
  for (const std::string& line : log.lines()) found = found || line.find(expected) != std::string::npos;
  EXPECT_TRUE(found) << expected;
}

}  // namespace

}  // namespace upmix_render_test
