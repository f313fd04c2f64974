// The null test's engine on files made by sox from one stereo mix (pink noise
// and a tone): copies, delays, inverted and scaled versions, other layouts and
// rates; the overlap and window boundaries on exact float files; sox's own
// mix as the judge of the residual, SciPy's correlation of the offset, jq of
// the report; an exact null of silent files; and the run's log line.
#include "analysis/tool_report.h"
#include "core/localized_text.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "python_fixtures.h"
#include "tools/filetools/null_test.h"
#include "tools/filetools/null_test_offset.h"
#include "tools/filetools/null_test_report.h"

#include <gtest/gtest.h>

#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace null_test_engine_test {

namespace {

std::string folder() { return testenv::scratchFolder("null_engine"); }

// The reference mix A (5 s, 48 kHz, float, pink noise left and a tone right) and B made from it by sox's effects.
std::string mix() {
  const std::string a = folder() + "/A.wav";
  static const bool made = [&a] {
    testenv::commandOutput("sox -R -n -r 48000 -c 2 -e floating-point -b 32 '" + a +
                           "' synth 5 pinknoise sine 440 gain -8");
    return true;
  }();
  (void)made;
  return a;
}

// A byte copy of A (sox would pass the samples through its integer pipeline).
std::string copyOfMix() {
  const std::string b = folder() + "/copy.wav";
  std::filesystem::copy_file(mix(), b, std::filesystem::copy_options::overwrite_existing);
  return b;
}

std::string derived(const std::string& name, const std::string& effects) {
  const std::string b = folder() + "/" + name + ".wav";
  testenv::commandOutput("sox -R '" + mix() + "' '" + b + "' " + effects);
  return b;
}

// Two channels of `frames` frames.
std::string floatFile(const std::string& name, const std::vector<float>& left, const std::vector<float>& right) {
  const std::string path = folder() + "/" + name + ".wav";
  testenv::writeFloatWav(path, {left, right});
  return path;
}

// A square wave of ±0.5 (period 480 frames), so every 100 ms window holds the same samples.
std::vector<float> square(size_t frames) {
  std::vector<float> wave(frames);
  for (size_t i = 0; i < frames; ++i) wave[i] = (i / 240) % 2 ? -0.5f : 0.5f;
  return wave;
}

std::vector<float> noise(size_t frames, unsigned seed) {
  std::vector<float> wave(frames);
  for (size_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    wave[i] = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * 0.5f;
  }
  return wave;
}

}  // namespace

TEST(NullTestEngine, SoxVersionsOfOneMix) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::BundleLanguage language{QStringLiteral("en")};
  const std::string a = mix();
  const double aLevel = [&] {
    const TLVNullRun self = runNullTest(a, a, true, true);
    return double(self.result.aRMSdB);
  }();
  const struct {
    const char* name;
    std::string b;
    bool matchGain, matchPol;
    int64_t offset;
    bool flipped;
    double gainDB;        // expected gainDB (±0.01, or ±0.0005 below 0.01)
    double depthAtLeast;  // the depth is above this
    double depthBelow;    // and below this
    const char* verdict;
  } cases[] = {
      {"copy", copyOfMix(), true, true, 0, false, 0, 90, 1e9, "ok"},
      {"300 frames later", derived("pad", "pad 300s"), true, true, 300, false, 0, 90, 1e9, "ok"},
      {"inverted, matched", derived("inverted", "vol -1"), true, true, 0, true, 0, 90, 1e9, "ok"},
      {"inverted, not matched", derived("inverted", "vol -1"), true, false, 0, true, 0, -6.1, -5.9, "fail"},
      {"half, matched", derived("half", "vol 0.5"), true, true, 0, false, 6.0206, 90, 1e9, "ok"},
      {"half, not matched", derived("half", "vol 0.5"), false, true, 0, false, 0, 5.9, 6.1, "fail"},
      // 0.004 dB is measured but not applied: the residual stays at 20·log10(1 - 10^(0.004/20)).
      {"0.004 dB louder", derived("tiny", "vol 0.004dB"), true, true, 0, false, -0.004, 66.5, 67, "warn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TLVNullRun run = runNullTest(a, c.b, c.matchGain, c.matchPol);
    const TLVNullResult& r = run.result;
    ASSERT_EQ(r.err, "");
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_DOUBLE_EQ(r.offsetMs, double(c.offset) / 48.0);
    EXPECT_EQ(r.flipped, c.flipped);
    EXPECT_EQ(r.corr < 0, c.flipped);
    EXPECT_GT(std::abs(r.corr), 0.9f);
    EXPECT_NEAR(r.gainDB, c.gainDB, std::abs(c.gainDB) < 0.01 ? 0.0005 : 0.01);
    EXPECT_GT(nullTestDepthDB(r), c.depthAtLeast);
    EXPECT_LT(nullTestDepthDB(r), c.depthBelow);
    EXPECT_EQ(nullTestVerdict(r), c.verdict);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.rate, 48000);
    EXPECT_EQ(r.frames, 240000);
    EXPECT_EQ(r.worst.size(), 5u);
    EXPECT_NEAR(r.aRMSdB, aLevel, 1e-3);
    EXPECT_EQ(run.residual.size(), 480000u);
    EXPECT_EQ(run.alignedA.size(), 480000u);
    EXPECT_EQ(run.matchedB.size(), 480000u);
  }
  // A copy nulls exactly: the floor, and the depth A's level + 120.
  const TLVNullResult copy = runNullTest(a, copyOfMix(), true, true).result;
  EXPECT_TRUE(copy.identical);
  EXPECT_EQ(copy.rmsDB, -120);
  EXPECT_EQ(copy.peakDB, -120);
  EXPECT_NEAR(nullTestDepthDB(copy), aLevel + 120, 1e-3);
}

TEST(NullTestEngine, FilesThatCannotBeComparedFailInTheCheckOrder) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::BundleLanguage language{QStringLiteral("en")};
  const std::string a = mix();
  const std::string mono = derived("mono", "remix 1");
  const std::string slower = derived("rate441", "rate 44100");
  const std::string missing = folder() + "/missing.wav";
  // A run counts three times both files decoded as 32-bit floats (5 s of
  // stereo at 48 kHz: 1,920,000 bytes, of mono 960,000) against half the
  // memory available, before it reads anything.
  const QString tooLarge = talvenLocalized(QStringLiteral("nt_err_toolarge"));
  const struct {
    const char* name;
    std::string a, b;
    QString err;
    std::optional<uint64_t> memory;  // none: the system's
  } cases[] = {
      {"above half the memory", a, a, tooLarge, 23'039'999},
      {"too large before other layouts", a, mono, tooLarge, 17'279'999},
      {"A missing", missing, a, talvenLocalized(QStringLiteral("nt_err_a")), {}},
      {"both missing", missing, missing, talvenLocalized(QStringLiteral("nt_err_a")), {}},
      {"B missing", a, missing, talvenLocalized(QStringLiteral("nt_err_b")), {}},
      {"mono against stereo", mono, a, talvenLocalizedFormat(QStringLiteral("nt_err_channels"), {1, 2}), {}},
      {"44.1 against 48 kHz", slower, a, talvenLocalizedFormat(QStringLiteral("nt_err_rate"), {44100, 48000}), {}},
      {"stereo against mono", a, mono, talvenLocalizedFormat(QStringLiteral("nt_err_channels"), {2, 1}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TLVNullRun run =
        c.memory ? runNullTestWithin(c.a, c.b, true, true, c.memory) : runNullTest(c.a, c.b, true, true);
    EXPECT_EQ(QString::fromStdString(run.result.err), c.err);
    TLVNullResult expected;
    expected.err = c.err.toStdString();
    EXPECT_EQ(run.result, expected);  // every other field at its default
    EXPECT_TRUE(run.residual.empty() && run.alignedA.empty() && run.matchedB.empty());
  }
  // Exactly half the memory is enough; an unknown amount sets no limit.
  EXPECT_EQ(runNullTestWithin(a, a, true, true, 23'040'000).result.err, "");
  EXPECT_EQ(runNullTestWithin(a, a, true, true, std::nullopt).result.err, "");
  const std::string text = talvenLocalizedFormat(QStringLiteral("nt_err_rate"), {44100, 48000}).toStdString();
  EXPECT_NE(text.find("44100"), std::string::npos);
  EXPECT_NE(text.find("48000"), std::string::npos);
}

TEST(NullTestEngine, OverlapAndWindowBoundaries) {
  testenv::BundleLanguage language{QStringLiteral("en")};
  const std::string overlapText = talvenLocalized(QStringLiteral("nt_err_overlap")).toStdString();
  // A square wave against silence: no offset to find, and the residual is A itself.
  const struct {
    const char* name;
    size_t frames;
    std::string err;
    size_t windows;
  } cases[] = {
      {"1,000 frames: no search, too short", 1000, overlapText, 0},
      {"4,800 frames: too short", 4800, overlapText, 0},
      {"4,801 frames: one window", 4801, "", 1},
      {"0.25 s: two windows", 12000, "", 2},
      {"2.35 s: 23 windows, 5 kept", 112800, "", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> wave = square(c.frames);
    const std::vector<float> silence(c.frames, 0.0f);
    const TLVNullResult r =
        runNullTest(floatFile("square", wave, wave), floatFile("silence", silence, silence), true, true).result;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.corr, 0);
    ASSERT_EQ(r.worst.size(), c.windows);
    // Equal windows keep their time order.
    for (size_t k = 0; k < r.worst.size(); ++k) {
      EXPECT_DOUBLE_EQ(r.worst[k].t, 0.1 * double(k));
      EXPECT_NEAR(r.worst[k].db, 20 * std::log10(0.5), 1e-4);
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.frames, int64_t(c.frames));
      EXPECT_NEAR(r.rmsDB, 20 * std::log10(0.5), 1e-4);
      EXPECT_NEAR(r.peakDB, 20 * std::log10(0.5), 1e-4);
      EXPECT_EQ(r.bRMSdB, -120);
      EXPECT_EQ(r.gainDB, 0);  // B has no level to match
    } else {
      // An overlap failure keeps what the search found, A's layout, and no measures.
      EXPECT_EQ(r.frames, 0);
      EXPECT_EQ(r.rmsDB, -144);
      EXPECT_EQ(r.aRMSdB, -144);
      EXPECT_EQ(r.channels, 2);
    }
  }
}

TEST(NullTestEngine, LoudestWindowsComeFirstAndAnExactNullIsOkEvenWhenSilent) {
  // A louder stretch in the residual's fourth window leads the list.
  std::vector<float> a = noise(48000, 7);
  std::vector<float> b = a;
  for (size_t i = 0; i < b.size(); ++i) b[i] *= i >= 14400 && i < 19200 ? 0.5f : 0.99f;
  const TLVNullResult r = runNullTest(floatFile("a", a, a), floatFile("b", b, b), false, true).result;
  ASSERT_EQ(r.err, "");
  ASSERT_EQ(r.worst.size(), 5u);
  EXPECT_DOUBLE_EQ(r.worst[0].t, 0.3);
  EXPECT_GT(r.worst[0].db, r.worst[1].db + 20);
  EXPECT_FALSE(r.identical);

  // Two silent files null exactly: "ok", though the depth is 0.
  const std::vector<float> silence(48000, 0.0f);
  const TLVNullResult silent =
      runNullTest(floatFile("s1", silence, silence), floatFile("s2", silence, silence), true, true).result;
  EXPECT_EQ(silent.err, "");
  EXPECT_TRUE(silent.identical);
  EXPECT_EQ(nullTestDepthDB(silent), 0);
  EXPECT_EQ(nullTestVerdict(silent), "ok");
  // A quiet copy (-50 dBFS) too.
  std::vector<float> quiet = noise(48000, 3);
  for (float& x : quiet) x *= 0.006f;
  const TLVNullResult q = runNullTest(floatFile("q1", quiet, quiet), floatFile("q2", quiet, quiet), true, true).result;
  EXPECT_TRUE(q.identical);
  EXPECT_EQ(nullTestVerdict(q), "ok");
}

TEST(NullTestEngine, TheListsHoldTheComparedStretchesWhicheverFileStartsLater) {
  // B is A inverted at half level, 300 frames later, at the same time, or with
  // its first 300 frames cut: matched, it is A again.
  const std::vector<float> left = noise(24000, 21), right = noise(24000, 22);
  for (const int64_t offset : {300, 0, -300}) {
    SCOPED_TRACE(offset);
    const size_t cut = offset < 0 ? size_t(-offset) : 0;
    std::vector<float> bLeft(size_t(std::max<int64_t>(offset, 0)), 0.0f), bRight = bLeft;
    for (size_t i = cut; i < left.size(); ++i) {
      bLeft.push_back(-0.5f * left[i]);
      bRight.push_back(-0.5f * right[i]);
    }
    const TLVNullRun run = runNullTest(floatFile("lists_a", left, right), floatFile("lists_b", bLeft, bRight), true, true);
    const TLVNullResult& r = run.result;
    ASSERT_EQ(r.err, "");
    EXPECT_EQ(r.offset, offset);
    EXPECT_TRUE(r.flipped);
    EXPECT_NEAR(r.gainDB, 6.0206, 0.001);
    const auto frames = size_t(r.frames);
    EXPECT_EQ(frames, left.size() - cut);
    ASSERT_EQ(run.alignedA.size(), 2 * frames);
    ASSERT_EQ(run.matchedB.size(), 2 * frames);
    ASSERT_EQ(run.residual.size(), 2 * frames);
    for (size_t i = 0; i < frames; ++i) {
      ASSERT_EQ(run.alignedA[2 * i], left[cut + i]) << i;
      ASSERT_EQ(run.alignedA[2 * i + 1], right[cut + i]) << i;
      for (size_t k = 2 * i; k < 2 * i + 2; ++k) {
        ASSERT_NEAR(run.matchedB[k], run.alignedA[k], 1e-6f) << k;
        ASSERT_EQ(run.residual[k], run.alignedA[k] - run.matchedB[k]) << k;
      }
    }
  }
}

TEST(NullTestEngine, ResidualAgreesWithSoxsMixAndOffsetWithSciPy) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string a = mix();
  // sox's own subtraction of B from A: its overall RMS level.
  const std::string quieter = derived("quieter", "vol 0.9");
  const std::string stats = testenv::commandOutput("sox -m -v 1 '" + a + "' -v -1 '" + quieter + "' -n stats 2>&1 | cat");
  const size_t at = stats.find("RMS lev dB");
  ASSERT_NE(at, std::string::npos) << stats;
  const double soxRMS = testenv::numberIn(stats.substr(at + 10));
  const TLVNullResult r = runNullTest(a, quieter, false, false).result;
  ASSERT_EQ(r.err, "");
  EXPECT_EQ(r.offset, 0);
  EXPECT_NEAR(r.rmsDB, soxRMS, 0.1);

  // The offset of a delayed, filtered copy is SciPy's best lag of the two mono signals.
  const std::string late = derived("late", "pad 1234s lowpass 8000 vol 0.7");
  const TLVNullRun run = runNullTest(a, late, true, true);
  ASSERT_EQ(run.result.err, "");
  const std::vector<double> lag = toolstest::pythonNumbers(
      "import numpy as np, scipy.signal as s, subprocess\n"
      "def mono(p):\n"
      "  raw = subprocess.run(['sox', p, '-t', 'f32', '-'], capture_output=True, check=True).stdout\n"
      "  return np.frombuffer(raw, dtype='<f4').reshape(-1, 2).mean(axis=1).astype(np.float64)\n"
      "a, b = mono('" + a + "'), mono('" + late + "')\n"
      "c = s.correlate(b, a, mode='full', method='fft')\n"
      "print(int(np.argmax(np.abs(c))) - (len(a) - 1))\n");
  ASSERT_EQ(lag.size(), 1u);
  EXPECT_EQ(run.result.offset, int64_t(lag[0]));
  // The low-pass delays B by a sample or so beyond the padding.
  EXPECT_NEAR(double(run.result.offset), 1234, 2);
}

TEST(NullTestEngine, TheOffsetSearchAndItsEnvelope) {
  // Envelopes: ⌈s / k⌉ peaks, a shorter last block counting.
  const std::vector<float> samples = {0.1f, -0.7f, 0.2f, 0.3f, -0.05f, 0.0f, 0.9f};
  EXPECT_EQ(blockPeakEnvelope(samples, 3), (std::vector<float>{0.7f, 0.3f, 0.9f}));
  EXPECT_EQ(blockPeakEnvelope(samples, 7), (std::vector<float>{0.9f}));
  EXPECT_EQ(blockPeakEnvelope(samples, 10), (std::vector<float>{0.9f}));
  EXPECT_TRUE(blockPeakEnvelope({}, 3).empty());

  // B earlier than A (its head cut) and later than A, beyond the fine reach of
  // 4,096 samples. The noise swells and fades, so its 10 ms peaks have a shape.
  std::vector<float> a = noise(96000, 11);
  for (size_t i = 0; i < a.size(); ++i) {
    const double t = double(i) / 48000;
    a[i] *= float(0.55 + 0.45 * std::sin(2 * M_PI * 1.7 * t) * std::sin(2 * M_PI * 0.31 * t));
  }
  for (const int64_t shift : {-7000, -3, 0, 5, 9000}) {
    SCOPED_TRACE(shift);
    std::vector<float> b;
    if (shift >= 0) {
      b.assign(size_t(shift), 0.0f);
      b.insert(b.end(), a.begin(), a.end());
    } else {
      b.assign(a.begin() + (-shift), a.end());
    }
    const TLVNullOffset found = findNullTestOffset(a, b, 1, 48000);
    EXPECT_EQ(found.offset, shift);
    // Normalised by B's energy over the whole searched stretch, a little longer than A's.
    EXPECT_GT(found.corr, 0.8f);
  }
  // 1,024 mono samples or fewer: no search.
  const std::vector<float> shortA(2048, 0.5f);
  EXPECT_EQ(findNullTestOffset(shortA, shortA, 2, 48000), TLVNullOffset{});
}

TEST(NullTestEngine, AmongEqualPeaksTheSearchKeepsTheLowestOffset) {
  // A square wave (±0.5, period 480) and B the same wave later, or inverted:
  // every 240 samples of lag beyond the delay brings another sum of exactly the
  // same magnitude, in phase or in opposite phase; the first of them wins.
  const std::vector<float> a = square(96000);
  const struct {
    int64_t delay;
    float sign;
  } cases[] = {{0, 1}, {100, 1}, {100, -1}, {220, 1}, {220, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.delay) + (c.sign < 0 ? " inverted" : ""));
    std::vector<float> b(size_t(c.delay), 0.0f);
    for (const float x : a) b.push_back(c.sign * x);
    const TLVNullOffset found = findNullTestOffset(a, b, 1, 48000);
    EXPECT_EQ(found.offset, c.delay);
    EXPECT_GT(found.corr * c.sign, 0.9f);
  }
}

TEST(NullTestEngine, ReportHoldsEighteenSortedRoundedKeys) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  TLVNullResult r;
  r.rmsDB = -87.456f;
  r.peakDB = -70.004f;
  r.aRMSdB = -18.1f;
  r.bRMSdB = -18.2f;
  r.offset = 300;
  r.offsetMs = 6.25;
  r.corr = -0.987654f;
  r.gainDB = 0.0041f;
  r.flipped = true;
  r.frames = 240000;
  r.worst = {{1.25, -80.126f}, {0.3, -81.0f}};
  const nlohmann::json report = nullTestReport(r, "mix A.wav", "");
  const std::string path = folder() + "/talven_nulltest.json";
  ASSERT_TRUE(writeToolReport(report, QString::fromStdString(path)));
  EXPECT_EQ(testenv::commandOutput("jq 'keys | length' '" + path + "'"), "18\n");
  // Keys sorted: jq -S changes nothing.
  EXPECT_EQ(testenv::commandOutput("jq -S . '" + path + "'"), testenv::commandOutput("jq . '" + path + "'"));
  EXPECT_EQ(testenv::commandOutput("jq -c '[.tool, .file_a, .file_b, .verdict, .residual_rms_db, .residual_peak_db, "
                                   ".null_depth_db, .offset_samples, .offset_ms, .gain_applied_db, .polarity_flipped, "
                                   ".correlation, .channels, .rate, .frames, .worst_spots, .error]' '" +
                                   path + "'"),
            "[\"TALVEN Studio · Null Test\",\"mix A.wav\",\"\",\"warn\",-87.46,-70,69.36,300,6.25,0.004,true,-0.9877,"
            "2,48000,240000,[{\"rms_db\":-80.13,\"seconds\":1.25},{\"rms_db\":-81,\"seconds\":0.3}],\"\"]\n");
  EXPECT_EQ(testenv::commandOutput("jq -r '.created | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z$\")' '" + path + "'"),
            "true\n");
}

TEST(NullTestEngine, ACompletedRunLogsOneLine) {
  const std::vector<float> a = noise(24000, 5);
  std::vector<float> b = a;
  for (float& x : b) x = -x;
  const std::string pathA = floatFile("log_a", a, a);
  const std::string pathB = floatFile("log_b", b, b);
  LogCapture log;
  const TLVNullResult r = runNullTest(pathA, pathB, true, true).result;
  ASSERT_EQ(r.err, "");
  EXPECT_EQ(log.startingWith("Null Test: "),
            std::vector<std::string>{"Null Test: Residuum -120.0 dB · Tiefe " +
                                     testenv::fixedText(double(r.aRMSdB) + 120, 1) +
                                     " dB · Versatz 0 Samples · Gain +0.00 dB · Polaritaet gedreht"});
  // A failure logs nothing of its own.
  runNullTest(pathA, floatFile("log_short", std::vector<float>(100, 0.1f), std::vector<float>(100, 0.1f)), true, true);
  EXPECT_EQ(log.startingWith("Null Test: ").size(), 1u);
}

}  // namespace null_test_engine_test
