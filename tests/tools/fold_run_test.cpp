// The fold run: failure values, which stages run for which input and target,
// the loudness passes and their progress, mono input, the verdict, and the
// loudness and peaks of the outcome against libebur128, ffmpeg and sox.
#include "tools/fold/fold_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "analysis/analysis_routines.h"
#include "analysis/weighted_loudness.h"
#include "support/float_wav.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "tools/fold/folded_wav.h"

namespace fold_run_test {

using namespace testsignals;

namespace {

// One progress report as the run gave it; the text is kept as a std::string so that it compares
// directly with the key literals in the tests.
struct Step {
  std::string text;
  double fraction;
};

struct Recorded {
  TLVFoldRun run;
  std::vector<Step> steps;
};

// Runs the fold and keeps its reports in arrival order beside the outcome, so one call can be
// checked for both. The callback writes into the local by reference, so it counts on the reports
// arriving while runFold is still on the stack.
Recorded fold(const std::string& path, const TLVFoldSetup& setup) {
  Recorded recorded;
  recorded.run = runFold(path, setup, [&](const QString& text, double fraction) {
    recorded.steps.push_back({text.toStdString(), fraction});
  });
  return recorded;
}

// Independent noise per channel, `seconds` long, at a peak of `amplitude`.
Channels noisePlanes(int channels, double seconds, double rate, double amplitude = 0.2) {
  Channels planes;
  // The last argument differs per channel, 500 to 505 for six channels, so the planes are not
  // copies of one signal, and two calls with the same arguments ask for the same noise.
  for (int i = 0; i < channels; ++i) planes.push_back(noise(amplitude, seconds, rate, 500 + static_cast<uint64_t>(i)));
  return planes;
}

// The name alone decides the path within the scratch folder, so a second fixture of the same name
// replaces the first; tests that still need both must name them apart.
std::string fixture(const std::string& name, const Channels& planes, double rate = 48000) {
  const std::string path = testenv::scratchFolder("fold_run") + "/" + name + ".wav";
  testenv::writeFloatWav(path, planes, rate);
  return path;
}

// Drops the fractions, so stage order and repeats can be compared as one list, apart from the
// progress values.
std::vector<std::string> keysOf(const std::vector<Step>& steps) {
  std::vector<std::string> keys;
  for (const Step& s : steps) keys.push_back(s.text);
  return keys;
}

TEST(FoldRun, AnUnreadableFileGivesTheFailureValues) {
  const std::string text = testenv::scratchFolder("fold_run") + "/notes.wav";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // run opens the file.
  std::ofstream(text) << "not audio";
  for (const std::string& path : {text, testenv::scratchFolder("fold_run") + "/missing.wav"}) {
    SCOPED_TRACE(path);
    TLVFoldSetup setup;
    // Ceiling and target differ from the defaults of -1 and -14, so finding -2 and -16 in the
    // failed result shows that they were copied from the setup even though nothing was measured.
    setup.ceilingDB = -2;
    setup.targetLUFS = -16;
    const Recorded r = fold(path, setup);
    const TLVFoldResult& res = r.run.result;
    EXPECT_EQ(res.err, "fo_err_read");
    EXPECT_EQ(res.verdict(), "fail");
    EXPECT_EQ(res.channelsIn, 2);
    EXPECT_EQ(res.layout, "");
    EXPECT_EQ(res.iterationsUsed, 0);
    EXPECT_EQ(res.inLUFS, -70);
    EXPECT_EQ(res.outLUFS, -70);
    EXPECT_EQ(res.inPeak, -144);
    EXPECT_EQ(res.outTruePeak, -144);
    EXPECT_EQ(res.ceilingBreach, -2);
    EXPECT_EQ(res.wantedLUFS, -16);
    EXPECT_TRUE(r.run.samples.empty());
    EXPECT_EQ(r.run.sampleRate, 48000);
    // A failed read ends the run after its first report: no later stage is announced, and the
    // closing report with empty text and fraction 1 does not come either.
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.steps[0].text, "fo_p_read");
    EXPECT_EQ(r.steps[0].fraction, 0.05);
  }
}

TEST(FoldRun, StagesAndProgressFollowTheInputAndTheTarget) {
  const std::string stereo = fixture("stereo", noisePlanes(2, 2, 48000));
  const std::string surround = fixture("surround", noisePlanes(6, 2, 48000));
  const std::vector<std::string> head{"fo_p_read", "fo_p_measure", "fo_p_raw", "fo_p_bass"};
  // Builds the expected reports: the shared head, the stages that depend on input and target, one
  // loudness key per pass, then the check and the empty text that closes a good run. With a middle
  // of "fo_p_fold" and 4 passes that makes 4 + 1 + 4 + 2 = 11 keys.
  const auto with = [&](std::vector<std::string> middle, int passes) {
    std::vector<std::string> keys = head;
    keys.insert(keys.end(), middle.begin(), middle.end());
    for (int p = 0; p < passes; ++p) keys.push_back("fo_p_loud");
    keys.push_back("fo_p_check");
    keys.push_back("");
    return keys;
  };
  struct Case {
    const char* what;
    std::string path, target;
    int iterations;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"stereo", stereo, "binaural", 1, with({"fo_p_level"}, 1)},
      {"5.1 binaural", surround, "binaural", 1, with({"fo_p_height", "fo_p_lowmid", "fo_p_fold"}, 1)},
      {"5.1 to \"Binaural\" folds down", surround, "Binaural", 1, with({"fo_p_fold"}, 1)},
      {"iterations 0 act as 1", surround, "stereo", 0, with({"fo_p_fold"}, 1)},
      {"four passes", surround, "stereo", 4, with({"fo_p_fold"}, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLVFoldSetup setup;
    setup.target = c.target;
    setup.iterations = c.iterations;
    // A target the ceiling never lets the mix reach: every pass gains and limits.
    setup.targetLUFS = -4;
    // The ceiling lies 8 dB under the loudness target, which keeps the loop from settling early; a
    // mix that reached its target would use fewer passes than the setup allows and the key lists
    // would not match.
    setup.ceilingDB = -12;
    const Recorded r = fold(c.path, setup);
    EXPECT_EQ(r.run.result.err, "");
    EXPECT_EQ(keysOf(r.steps), c.keys);
    // A setting of 0 still gives one pass, so the expected count is max(0, 1) = 1.
    EXPECT_EQ(r.run.result.iterationsUsed, std::max(c.iterations, 1));
    EXPECT_GT(r.run.result.limitedDB, 0);
    std::vector<double> loud;
    for (const Step& s : r.steps)
      if (s.text == "fo_p_loud") loud.push_back(s.fraction);
    if (c.iterations == 4) {
      ASSERT_EQ(loud.size(), 4u);
      // Four passes report at 0.62, 0.69, 0.76 and 0.83, so progress keeps rising from pass to
      // pass and stays under the final 1.
      for (size_t p = 0; p < 4; ++p) EXPECT_NEAR(loud[p], 0.62 + 0.07 * static_cast<double>(p), 1e-12);
    }
    EXPECT_EQ(r.steps.back().fraction, 1.0);
  }
}

TEST(FoldRun, AMixAlreadyAtItsTargetTakesOnePassAndNoGain) {
  const Channels planes = noisePlanes(2, 3, 44100);
  const std::string path = fixture("at_target", planes, 44100);
  TLVFoldSetup setup;
  // Aims 0.2 LU above the measured loudness, not right at it, so the test also shows that a miss
  // this small counts as reached and draws no gain.
  setup.targetLUFS = weightedLoudnessLUFS(interleave(planes), 2, 44100) + 0.2f;
  setup.ceilingDB = -30;  // not enforced: the pass neither gains nor limits
  const TLVFoldRun run = runFold(path, setup);
  EXPECT_EQ(run.result.iterationsUsed, 1);
  EXPECT_EQ(run.result.gainApplied, 0);
  EXPECT_EQ(run.result.limitedDB, 0);
  // Exact equality is meant: the fixture holds floats and no stage, gain or limiter may touch a
  // stereo mix already at its target, so even a rounding difference would be a change in
  // behaviour.
  EXPECT_EQ(run.samples, interleave(planes));
  EXPECT_EQ(run.sampleRate, 44100);
  // A stereo input runs no stage, so the bass compares alike before and after.
  EXPECT_EQ(run.result.bassGainRaw, run.result.bassGainDone);
  EXPECT_EQ(run.result.layout, "Stereo");
  EXPECT_EQ(run.result.verdict(), "warn");  // its true peak is far above the ceiling
}

TEST(FoldRun, AMonoFileIsMeasuredAsReadAndFoldedAsDualMono) {
  const std::vector<float> mono = noise(0.3, 2, 48000, 9);
  const std::string path = fixture("mono", {mono});
  const TLVFoldRun run = runFold(path, TLVFoldSetup{});
  EXPECT_EQ(run.result.channelsIn, 1);
  EXPECT_EQ(run.result.layout, "Mono");
  // The input is measured as one channel. The same signal on two channels would read about 3 LU
  // higher, since loudness sums the channels' energy, so this tolerance tells the two apart.
  EXPECT_NEAR(run.result.inLUFS, weightedLoudnessLUFS(mono, 1, 48000), 1e-4);
  ASSERT_EQ(run.samples.size(), 2 * mono.size());
  EXPECT_EQ(extractChannel(run.samples, 2, 0), extractChannel(run.samples, 2, 1));
  EXPECT_NEAR(run.result.correlation, 1, 1e-6);
  EXPECT_NEAR(run.result.outLUFS, -14, 0.5);
}

TEST(FoldRun, VerdictJudgesTruePeakAndLoudnessStrictly) {
  struct Case {
    const char* what;
    std::string err;
    float truePeak, ceiling, out, wanted;
    const char* verdict;
  };
  const Case cases[] = {
      {"on target", "", -1.5f, -1, -14, -14, "ok"},
      {"true peak equal to the ceiling", "", -1, -1, -14, -14, "ok"},
      {"true peak above the ceiling", "", -0.99f, -1, -14, -14, "warn"},
      {"a miss of exactly 1 LU", "", -3, -1, -15, -14, "ok"},
      {"a miss of more than 1 LU", "", -3, -1, -12.9f, -14, "warn"},
      {"an error, whatever the levels", "x", -3, -1, -14, -14, "fail"},
  };
  // The results are filled by hand, without a run, so the limits can be hit exactly: -15 against
  // -14 is a miss of exactly 1 and stays "ok", while -12.9 is 1.1 too loud and warns just as a mix
  // too quiet would.
  for (const Case& c : cases) {
    TLVFoldResult r;
    r.err = c.err;
    r.outTruePeak = c.truePeak;
    r.ceilingBreach = c.ceiling;
    r.outLUFS = c.out;
    r.wantedLUFS = c.wanted;
    EXPECT_EQ(r.verdict(), c.verdict) << c.what;
  }
}

// Loudness and peaks of the outcome as libebur128, ffmpeg and sox measure them.
TEST(FoldRun, OutcomeAgreesWithIndependentMeters) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  struct Case {
    int channels;
    double rate;
    const char* target;
    // Left empty for the 12-channel cases, which skips the input comparison below; their outcome
    // is still checked, as it is plain stereo.
    std::vector<float> weights;  // libebur128's reading of the input's channels
  };
  // The fourth channel, the LFE, weighs 0 because the loudness standard leaves it out, and the two
  // surrounds count 1.41 times; the order must match that of the planes.
  const std::vector<float> surround{1, 1, 1, 0, 1.41f, 1.41f};
  const Case cases[] = {{6, 48000, "stereo", surround},
                        {6, 96000, "binaural", surround},
                        {12, 48000, "binaural", {}},
                        {12, 96000, "stereo", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << " to " << c.target);
    Channels planes = noisePlanes(c.channels, 4, c.rate, 0.1);
    // A loud bass and low-mid in the fronts, so the stages and the limiter work.
    const std::vector<float> low = sine(70, 0.3, 4, c.rate), lowMid = sine(250, 0.2, 4, c.rate);
    // Both fronts get the same tones in phase, so they add up in a fold-down. The peak stays at or
    // below 0.1 + 0.3 + 0.2 = 0.6, so the input itself is not over full scale.
    for (size_t t = 0; t < low.size(); ++t) {
      planes[0][t] += low[t] + lowMid[t];
      planes[1][t] += low[t] + lowMid[t];
    }
    // Channel count and rate name the files, and the target is not part of the name; a new case
    // that repeats a pair would overwrite the earlier input and folded file.
    const std::string name = std::to_string(c.channels) + "ch_" + testenv::fixedText(c.rate, 0);
    const std::string path = fixture(name, planes, c.rate);
    TLVFoldSetup setup;
    setup.target = c.target;
    setup.targetLUFS = -6;
    const TLVFoldRun run = runFold(path, setup);
    ASSERT_EQ(run.result.err, "");
    // Guards the comparisons that follow: without limiting, the meters would agree on a mix that
    // never tested the ceiling.
    ASSERT_GT(run.result.limitedDB, 0);

    if (!c.weights.empty()) {
      EXPECT_NEAR(run.result.inLUFS, ebur128Measure(planes, c.rate, c.weights).integrated, 0.1);
    }
    const Channels out{extractChannel(run.samples, 2, 0), extractChannel(run.samples, 2, 1)};
    const Ebur128Reading reading = ebur128Measure(out, c.rate, {1, 1});
    EXPECT_NEAR(run.result.outLUFS, reading.integrated, 0.1);
    // Wider than the loudness tolerance, because true-peak meters estimate the level between
    // samples with different interpolation filters.
    EXPECT_NEAR(run.result.outTruePeak, reading.truePeakDB, 0.3);

    const std::string written = testenv::scratchFolder("fold_run") + "/" + name + "_folded.wav";
    // An empty string means the file was written. From here on the meters read the 24-bit file, so
    // the writer is tested along with the run.
    ASSERT_EQ(writeFoldedWAV(run.samples, written, 24, run.sampleRate), "");
    const std::string ffmpeg = testenv::commandOutput(
        "ffmpeg -nostdin -v error -i '" + written +
        "' -af ebur128=metadata=1,ametadata=print:key=lavfi.r128.I:file=- -f null - | tail -1");
    // The filter prints a running integrated loudness as key=value; the last line covers the whole
    // file, and the number starts after the equals sign.
    EXPECT_NEAR(run.result.outLUFS, testenv::numberIn(ffmpeg.substr(ffmpeg.find('=') + 1)), 0.1) << ffmpeg;
    // The ceiling holds for samples (not for the true peak), to within one step of 24 bits.
    const std::string stat =
        testenv::commandOutput("sox '" + written + "' -n stat 2>&1 | grep 'Maximum amplitude'");
    // With a ceiling of -1 dB the limit is 10^(-1/20), about 0.8913, plus 1/8388608 for the
    // rounding to 24 bits.
    EXPECT_LE(testenv::numberIn(stat.substr(stat.find(':') + 1)), std::pow(10.0, setup.ceilingDB / 20.0) + 1.0 / 8388608)
        << stat;
  }
}

}  // namespace

}  // namespace fold_run_test
