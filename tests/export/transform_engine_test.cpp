// The transform engine on real files: fixtures from sox, ffmpeg and our own
// float writer, outputs judged by NumPy, sox, ffmpeg's ebur128 and libebur128.
#include "core/localized_text.h"
#include "export/export_fixtures.h"
#include "export/transform_engine.h"
#include "support/file_size_limit.h"
#include "support/helper_child.h"
#include "support/permission_checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace transform_engine_test {

namespace {

using namespace export_test;

// Expected errors and notes are looked up by key, as the engine's own texts are, so the
// comparisons hold in whatever language is active.
std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// Python that decodes a file with ffmpeg into an array of channels × frames.
const char* kDecode = R"(
import subprocess, numpy as np
def decode(path):
    probe = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'stream=channels', '-of', 'csv=p=0', path],
                           check=True, capture_output=True, text=True).stdout
    channels = int(probe.strip())
    raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-f', 'f64le', '-'], check=True,
                         capture_output=True).stdout
    return np.frombuffer(raw, dtype='<f8').reshape(-1, channels).T
)";

// Runs a check script after the decoder; its output must be "ok".
void expectPython(const std::string& script) {
  std::string out;
  // Both checks are needed: the status catches a failed assert, and the exact "ok" catches a
  // script that ends without reaching its last print.
  EXPECT_EQ(testenv::runPython(std::string(kDecode) + script, &out), 0) << out;
  EXPECT_EQ(out, "ok\n");
}

// Base options for sample-exact comparisons: 32-bit float adds no rounding step, and with the
// ceiling off no gain is taken away. Tests that need the ceiling switch it back on afterwards.
TALVENTransformOpts floatOutput() {
  TALVENTransformOpts opts;
  opts.bits = 32;
  opts.isFloat = true;
  opts.ceilingOn = false;
  return opts;
}

// Drops the folder and keeps the order, so the order in which the engine reports its files is
// compared too.
std::vector<std::string> names(const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(fs::path(f).filename().string());
  return out;
}

TEST(TransformEngine, FoldSplitAndKeep) {
  const std::string dir = freshFolder("layout");
  struct Case {
    const char* mode;
    int channels;
    float foldLaw;
    std::vector<std::string> files;
    const char* check;  // NumPy over src (channels × frames) and outs (list of arrays)
  };
  // A fold writes the law's factor times the sum of both channels: 10^(-3/20) = 0.7079 at -3 dB
  // and 10^(-6/20) = 0.5012 at -6 dB. The second check allows 1e-4 because its factor is rounded
  // to four digits. A split numbers its files from 01 in channel order, but a one-channel source
  // passes through unchanged under its plain name, whether split or folded.
  const Case cases[] = {
      {"fold", 2, -3, {"s2.wav"}, "assert outs[0].shape[0] == 1 and abs(10 ** (-3 / 20) - 0.7079) < 1e-4\n"
                                  "assert np.max(np.abs(outs[0][0] - np.float32(10 ** (-3 / 20)) * (src[0] + src[1]))) < 1e-6\n"},
      {"fold", 2, -6, {"s2.wav"}, "assert np.max(np.abs(outs[0][0] - 0.5012 * (src[0] + src[1]))) < 1e-4\n"},
      {"split", 6, -3, {"s6_01.wav", "s6_02.wav", "s6_03.wav", "s6_04.wav", "s6_05.wav", "s6_06.wav"},
       "assert all(o.shape[0] == 1 and np.array_equal(o[0], src[k]) for k, o in enumerate(outs))\n"},
      {"split", 1, -3, {"s1.wav"}, "assert np.array_equal(outs[0], src)\n"},
      {"fold", 1, -3, {"s1.wav"}, "assert np.array_equal(outs[0], src)\n"},
      {"keep", 6, -3, {"s6.wav"}, "assert np.array_equal(outs[0], src)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.channels));
    // The law is part of the folder's name because two cases fold the same source: "fold2-3" and
    // "fold2-6". In one shared folder the second output would meet s2.wav already there and be
    // given another name.
    const std::string out = dir + "/" + c.mode + std::to_string(c.channels) + std::to_string(int(c.foldLaw));
    fs::create_directories(out);
    const std::string source = dir + "/s" + std::to_string(c.channels) + ".wav";
    // Cases with the same channel count share one source, written by whichever runs first.
    if (!fs::exists(source)) writeSines(source, c.channels, 0.5);
    TALVENTransformOpts opts = floatOutput();
    opts.chMode = c.mode;
    opts.foldLawDB = c.foldLaw;
    const TALVENTransformResult r = transformAudioFile(source, out, opts);
    ASSERT_EQ(r.err, "");
    EXPECT_EQ(names(r.files), c.files);
    // Builds a Python list of quoted paths; the comma after the last entry is legal there. The
    // check then sees the outputs in the order the engine returned them.
    std::string list;
    for (const auto& f : r.files) list += "'" + f + "',";
    expectPython("src = decode('" + source + "')\nouts = [decode(p) for p in [" + list + "]]\n" + c.check +
                 "print('ok')\n");
  }
}

TEST(TransformEngine, TrimAndFades) {
  const std::string dir = freshFolder("trim");
  const std::string out = dir + "/out";
  fs::create_directories(out);
  // 1,000 frames at exactly the −60 dB threshold, 2,000 at 0.5, 500 at the threshold.
  std::vector<float> samples(1000, 0.001f);
  // A sample equal to the threshold counts as silence, so just the 2,000 loud frames stay and
  // 1,000 + 500 = 1,500 are cut, or 0.03125 s at 48 kHz. The tail is negative so that a comparison
  // of signed values, without the magnitude, would show.
  samples.insert(samples.end(), 2000, 0.5f);
  samples.insert(samples.end(), 500, -0.001f);
  testenv::writeFloatWav(dir + "/edge.wav", {samples});
  TALVENTransformOpts opts = floatOutput();
  opts.trimOn = true;
  TALVENTransformResult r = transformAudioFile(dir + "/edge.wav", out, opts);
  ASSERT_EQ(r.err, "");
  EXPECT_DOUBLE_EQ(r.trimmedSec, 1500.0 / 48000);
  expectPython("o = decode('" + r.files[0] + "')\nassert o.shape == (1, 2000) and np.all(o == 0.5)\nprint('ok')\n");

  // Nothing above the threshold keeps the whole file; an empty file writes an empty output.
  testenv::writeFloatWav(dir + "/quiet.wav", {std::vector<float>(300, 0.001f)});
  testenv::writeFloatWav(dir + "/empty.wav", {std::vector<float>()});
  // Trimming is still on from the options above. A file without a sample over the threshold must
  // not shrink to nothing, and one without frames must not be an error: they come out with 300 and
  // 0 frames, and report no time trimmed.
  for (const char* name : {"quiet", "empty"}) {
    SCOPED_TRACE(name);
    r = transformAudioFile(dir + "/" + name + ".wav", out, opts);
    ASSERT_EQ(r.err, "");
    EXPECT_EQ(r.trimmedSec, 0);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(testenv::commandOutput("sox --i -s '" + r.files[0] + "'"), std::string(name) == "quiet" ? "300\n" : "0\n");
  }

  // Fades over two seconds of 0.5: in linear over one second, out as "exp" over half a second.
  testenv::writeFloatWav(dir + "/flat.wav", {std::vector<float>(96000, 0.5f)});
  // The fade-in length and curve stay at their defaults, which the script takes as 48,000 frames
  // and a straight line. The "exp" curve is the square of the remaining share: at frame 84,000 it
  // is (12,000 / 24,000)² = 0.25, so the sample is 0.125. The first frame is exactly zero, while
  // the last is still one 24,000th from the end and keeps 0.5 / 24,000².
  opts = floatOutput();
  opts.fadeInOn = opts.fadeOutOn = true;
  opts.fadeOutSec = 0.5;
  opts.fadeOutCurve = "exp";
  r = transformAudioFile(dir + "/flat.wav", out, opts);
  ASSERT_EQ(r.err, "");
  expectPython("o = decode('" + r.files[0] + R"(')[0]
i = np.arange(96000)
e = np.where(i < 48000, (i / 48000).astype(np.float32), 1.0)
e = np.where(i > 96000 - 24000, e * ((96000 - i) / 24000).astype(np.float32) ** 2, e)
assert o[0] == 0 and abs(o[-1] - 0.5 / 24000 ** 2) < 1e-12, (o[0], o[-1])
assert np.max(np.abs(o - 0.5 * e)) < 1e-7, np.max(np.abs(o - 0.5 * e))
print('ok')
)");
}

TEST(TransformEngine, GainDecisions) {
  const std::string dir = freshFolder("gain");
  // Writes a tone with a known peak in dB and returns its path. -144 stands for silence and gives
  // true zeros, since the power formula alone would leave a tiny signal.
  const auto level = [&](const std::string& name, float peakDB) {
    const float a = peakDB <= -144 ? 0.0f : static_cast<float>(std::pow(10.0, peakDB / 20.0));
    auto tone = testsignals::sine(1000, 1.0, 0.2, 48000);
    for (float& s : tone) s = std::clamp(s, -1.0f, 1.0f) * a;
    // A sampled sine need not land on its crest, so one sample is set to the wanted level; the
    // clamp above ensures that no other sample exceeds it.
    tone[100] = a;  // the peak exactly
    testenv::writeFloatWav(dir + "/" + name, {tone});
    return dir + "/" + name;
  };
  const std::string hot = level("hot.wav", -0.2f), low = level("low.wav", -3), silent = level("silent.wav", -144);
  const std::string capped = text(kTransformNoteCapped);
  struct Case {
    std::string source;
    const char* mode;
    bool ceiling;
    float gain;
    bool capped;
    float peakIn;
  };
  // Without a ceiling, peak mode lifts to the default target of -0.1 dB: -3 + 2.9. With it, the
  // default ceiling of -1 dB wins: -3 + 2, and the note says so. The ceiling also acts when no
  // gain is asked for: -0.2 - 0.8 = -1, while a peak of -3 is left alone. Silence is treated as a
  // peak of -144, which gives gains of 143 and 143.9 and no infinity.
  const Case cases[] = {
      {hot, "none", true, -0.8f, true, -0.2f},     {low, "none", true, 0, false, -3},
      {low, "peak", true, 2, true, -3},            {low, "peak", false, 2.9f, false, -3},
      {silent, "peak", true, 143, true, -144},     {silent, "peak", false, 143.9f, false, -144},
      {silent, "none", true, 0, false, -144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " " + c.mode + (c.ceiling ? " ceiling" : ""));
    TALVENTransformOpts opts;
    opts.gainMode = c.mode;
    opts.ceilingOn = c.ceiling;
    // A dry run is enough here, because the gain, the input peak and the note are decided without
    // writing a file.
    opts.dryRun = true;
    const TALVENTransformResult r = transformAudioFile(c.source, dir, opts);
    EXPECT_EQ(r.err, "");
    EXPECT_NEAR(r.gainDB, c.gain, 1e-4);
    EXPECT_NEAR(r.peakIn, c.peakIn, 1e-4);
    EXPECT_EQ(r.note, c.capped ? capped : "");
    // Neither "none" nor "peak" needs loudness, so both fields must hold the not-measured value
    // and not a number that reads like a result.
    EXPECT_EQ(r.lufsIn, kTransformNotMeasuredLUFS);
    EXPECT_EQ(r.lufsOut, kTransformNotMeasuredLUFS);
  }
}

// The peak target and the ceiling are met by what is written: a fold of two
// equal channels is 3 dB above either at the -3 dB law, and a DC removal takes
// the offset off a sine's peak. sox reads the 24-bit outputs' peaks.
TEST(TransformEngine, APeakTargetAndTheCeilingHoldForTheFoldedAndDCFreeSignal) {
  const std::string dir = freshFolder("written_peak");
  // Both sources mislead a gain taken from the input peak. Two equal channels at -3 dB sum to
  // about +3 dB, and the -3 dB law brings that to about 0. The offset file peaks at 0.5 + 0.4 =
  // 0.9, about -0.9 dB, yet only at about -6 dB once the offset is gone.
  ASSERT_EQ(testenv::run("sox -n -b 24 -r 48000 -c 2 '" + dir + "/equal.wav' synth 1 sine 440 gain -3"), 0);
  ASSERT_EQ(testenv::run("sox -n -b 24 -r 48000 '" + dir + "/offset.wav' synth 1 sine 440 gain -6 dcshift 0.4"), 0);
  const struct {
    const char* source;
    const char* chMode;
    bool dcOn;
  } cases[] = {{"equal.wav", "fold", false}, {"offset.wav", "keep", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    TALVENTransformOpts opts;
    opts.chMode = c.chMode;
    opts.foldLawDB = -3;
    opts.dcOn = c.dcOn;
    opts.gainMode = "peak";
    // The target lies above the ceiling set below, so the ceiling of -1 dB decides the gain and
    // the capped note is expected in both cases.
    opts.targetPeakDB = -0.1f;
    opts.ceilingOn = true;
    opts.ceilingDB = -1;
    opts.bits = 24;
    const TALVENTransformResult r = transformAudioFile(dir + "/" + c.source, dir, opts);
    ASSERT_EQ(r.err, "");
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.note, text(kTransformNoteCapped));
    const std::string peak = testenv::commandOutput("sox '" + r.files[0] + "' -n stats 2>&1 | grep '^Pk lev dB'");
    // "Pk lev dB" is nine characters long; the number follows it.
    const double peakDB = testenv::numberIn(peak.substr(9));
    // The window is closed on both sides. A gain from the fold's input peak would overshoot -1 dB,
    // and one from the offset file's input peak would end near -6 dB, well below the lower bound.
    EXPECT_LE(peakDB, -1.0) << peak;
    EXPECT_GT(peakDB, -1.05) << peak;
  }
}

TEST(TransformEngine, LoudnessTargetJudged) {
  const std::string dir = freshFolder("lufs");
  // Noise near −23 LUFS with one sample at −6 dBFS, the loudest of the file.
  testsignals::Channels planes{testsignals::noise(0.1, 10, 48000, 7), testsignals::noise(0.1, 10, 48000, 8)};
  // Measures the noise first and then scales it by the difference, since a gain in dB moves
  // integrated loudness by the same amount.
  const double now = testsignals::ebur128Measure(planes, 48000, {1, 1}).integrated;
  const float scale = static_cast<float>(std::pow(10.0, (-22.95 - now) / 20));
  for (auto& p : planes)
    for (float& s : p) s *= scale;
  // Set after the scaling, which would otherwise move it. One sample in ten seconds hardly changes
  // the loudness but fixes the file's peak at -6 dB.
  planes[0][1000] = static_cast<float>(std::pow(10.0, -6.0 / 20));
  const std::string source = dir + "/quiet.wav";
  testenv::writeFloatWav(source, planes);

  TALVENTransformOpts opts = floatOutput();
  opts.gainMode = "lufs";
  opts.ceilingOn = true;
  // The level of -22.95 puts the gain just inside the ceiling: -18 + 22.95 = 4.95 dB, which lifts
  // the peak from -6 to -1.05 dB. The room up to -1 dB is 5 dB, so the full gain must be applied
  // and no capped note set.
  const TALVENTransformResult r = transformAudioFile(source, dir, opts);
  ASSERT_EQ(r.err, "");
  EXPECT_NEAR(r.lufsIn, -22.95, 0.05);
  EXPECT_NEAR(r.peakIn, -6, 1e-4);
  EXPECT_NEAR(r.gainDB, -18 - r.lufsIn, 1e-5);
  EXPECT_LT(r.gainDB, 5);
  EXPECT_EQ(r.note, "");
  EXPECT_NEAR(r.lufsOut, -18, 1e-4);
  ASSERT_EQ(r.files.size(), 1u);
  const std::string ffmpeg = testenv::commandOutput("ffmpeg -nostats -i '" + r.files[0] +
                                                    "' -af ebur128 -f null - 2>&1 | grep -A1 'Integrated loudness' "
                                                    "| grep -o 'I: *-[0-9.]*'");
  // The search for the minus sign skips the "I:" label. ffmpeg prints one decimal, hence the
  // tolerance of 0.1.
  EXPECT_NEAR(testenv::numberIn(ffmpeg.substr(ffmpeg.find('-'))), -18, 0.1) << ffmpeg;
  // libebur128 on the written samples, read back through the judge's own decode.
  std::string raw;
  ASSERT_EQ(testenv::run("ffmpeg -v error -i '" + r.files[0] + "' -f f32le -", &raw), 0);
  testsignals::Channels back(2);
  // A stereo frame is two interleaved floats of four bytes, so i moves by 8 and channel c starts
  // at i + 4c. The bound skips an incomplete last frame, and memcpy reads the float from a byte
  // buffer without alignment or aliasing trouble.
  for (size_t i = 0; i + 8 <= raw.size(); i += 8)
    for (int c = 0; c < 2; ++c) {
      float v;
      std::memcpy(&v, raw.data() + i + 4 * size_t(c), 4);
      back[size_t(c)].push_back(v);
    }
  EXPECT_NEAR(testsignals::ebur128Measure(back, 48000, {1, 1}).integrated, -18, 0.1);
}

TEST(TransformEngine, DitherAndDefaults) {
  const std::string dir = freshFolder("dither");
  // A 24-bit source below −1 dBFS: the default options copy it bit for bit.
  ASSERT_EQ(testenv::run("sox -n -b 24 -r 48000 -c 2 '" + dir + "/in.wav' synth 1 sine 440 sine 660 gain -3"), 0);
  TALVENTransformResult r = transformAudioFile(dir + "/in.wav", dir, TALVENTransformOpts{});
  ASSERT_EQ(r.err, "");
  EXPECT_EQ(r.gainDB, 0);
  EXPECT_EQ(ffprobe(r.files[0], "codec_name,channels"), "pcm_s24le\n2\n");
  // Adds the source to the output turned upside down. Equal samples cancel to silence, which sox
  // prints as -inf, while a sample that differs leaves digits in the peak and RMS lines.
  const std::string stats = testenv::commandOutput("sox -m '" + dir + "/in.wav' -v -1 '" + r.files[0] +
                                                   "' -n stats 2>&1 | grep -E '^(Pk lev dB|RMS lev dB)'");
  EXPECT_EQ(stats.find_first_of("0123456789"), std::string::npos) << stats;  // -inf in every column

  // Samples on the 16-bit grid: "auto" at 16 bits adds ±1 step of triangular
  // error (¾ of the samples unchanged, ⅛ a step up, ⅛ down); 24 bits and float none.
  std::vector<float> grid(48000);
  // Cycles through the whole steps from -1000 to 1000. Values on the 16-bit grid also lie on the
  // 24-bit grid, 256 steps apart, so plain rounding changes nothing and an error can come only
  // from dither.
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<float>(int(i % 2001) - 1000) / 32768.0f;
  testenv::writeFloatWav(dir + "/grid.wav", {grid});
  struct Case {
    int bits;
    bool isFloat;
    const char* dither;
    bool dithered;
  };
  // "auto" dithers at 16 bits but not at 24, where "tpdf" has to be asked for. Float output stays
  // undithered even when "tpdf" is set.
  for (const Case& c : {Case{16, false, "auto", true}, Case{16, false, "off", false}, Case{24, false, "auto", false},
                        Case{32, true, "tpdf", false}, Case{24, false, "tpdf", true}}) {
    SCOPED_TRACE(std::to_string(c.bits) + " " + c.dither);
    TALVENTransformOpts opts;
    opts.bits = c.bits;
    opts.isFloat = c.isFloat;
    opts.dither = c.dither;
    // Gives the cases outputs of their own in the shared folder, such as grid_16auto.wav and
    // grid_16off.wav.
    opts.suffix = "_" + std::to_string(c.bits) + c.dither;
    r = transformAudioFile(dir + "/grid.wav", dir, opts);
    ASSERT_EQ(r.err, "");
    // One step is 2^(1 - bits) of full scale, 1/32768 at 16 bits, so err counts whole steps. With
    // 48,000 samples the shares scatter by about 0.002 at most, and the 0.01 allowed is some five
    // times that: random dither should not fail the check by chance.
    expectPython("src = decode('" + dir + "/grid.wav')[0]\no = decode('" + r.files[0] + "')[0]\nstep = 2.0 ** (1 - " +
                 std::to_string(c.bits) + ")\nerr = np.round((o - src) / step).astype(int)\ndithered = " +
                 (c.dithered ? "True" : "False") + R"(
assert np.max(np.abs((o - src) / step - err)) < 1e-6
if dithered:
    assert set(np.unique(err)) == {-1, 0, 1}, np.unique(err)
    share = [np.mean(err == v) for v in (-1, 0, 1)]
    assert abs(share[0] - 0.125) < 0.01 and abs(share[1] - 0.75) < 0.01 and abs(share[2] - 0.125) < 0.01, share
else:
    assert np.all(err == 0)
print('ok')
)");
  }
}

TEST(TransformEngine, RateConversionAndDC) {
  const std::string dir = freshFolder("rate");
  // The fades at both ends let the signal start and stop at zero, so the comparison below is not
  // ruled by how a resampler treats a hard edge.
  ASSERT_EQ(testenv::run("sox -n -b 24 -r 44100 -c 2 '" + dir + "/in.wav' synth 2 sine 1000 sine 3000 gain -6 fade h 0.1 2 0.1"), 0);
  ASSERT_EQ(testenv::run("sox '" + dir + "/in.wav' -e floating-point -b 32 '" + dir + "/ref.wav' rate -v 48000"), 0);
  TALVENTransformOpts opts = floatOutput();
  opts.srcOn = true;
  // The folder is passed with a trailing slash, and it also holds the source, so the path must
  // still join properly and the output must get a name other than in.wav.
  const TALVENTransformResult r = transformAudioFile(dir + "/in.wav", dir + "/", opts);
  ASSERT_EQ(r.err, "");
  EXPECT_EQ(ffprobe(r.files[0], "sample_rate"), "48000\n");
  // Two seconds at 44.1 kHz are 88,200 frames and become 96,000 at 48 kHz. Equal shapes rule out a
  // lost or added tail, and a largest difference under -90 dB rules out even a shift in time.
  expectPython("o = decode('" + r.files[0] + "')\nref = decode('" + dir + R"(/ref.wav')
assert o.shape == ref.shape, (o.shape, ref.shape)
residual = 20 * np.log10(np.max(np.abs(o - ref)) + 1e-30)
assert residual < -90, residual
print('ok')
)");
  // No temporary copy stays behind.
  bool leftover = false;
  // Looks through the whole scratch root, not just this test's folder, because a temporary copy
  // need not lie beside the output. rfind with position 0 matches the prefix only at the start of
  // the name.
  for (const auto& e : fs::recursive_directory_iterator(testenv::scratchRoot().toStdString()))
    leftover |= e.path().filename().string().rfind("talven_tf_", 0) == 0;
  EXPECT_FALSE(leftover);

  // One second of 100 Hz holds 100 full cycles and averages to zero, so the file's mean is the 0.1
  // that was added.
  ASSERT_EQ(testenv::run("sox -n -b 24 -r 48000 '" + dir + "/dc.wav' synth 1 sine 100 gain -12 dcshift 0.1"), 0);
  opts = floatOutput();
  opts.dcOn = true;
  const TALVENTransformResult dc = transformAudioFile(dir + "/dc.wav", dir, opts);
  ASSERT_EQ(dc.err, "");
  const std::string stats = testenv::commandOutput("sox '" + dc.files[0] + "' -n stats 2>&1 | grep 'DC offset'");
  EXPECT_LT(std::abs(testenv::numberIn(stats.substr(stats.find_last_of(' ') + 1))), 1e-5) << stats;
}

TEST(TransformEngine, DryRunAndNames) {
  const std::string dir = freshFolder("dry");
  writeSines(dir + "/song.wav", 2, 0.1);
  const std::string out = dir + "/out";
  fs::create_directories(out);
  TALVENTransformOpts opts;
  // Trimming and a container that loses metadata would normally show in the result. A dry run
  // reports neither and leaves the folder empty.
  opts.dryRun = true;
  opts.container = "aiff";
  opts.trimOn = true;
  TALVENTransformResult r = transformAudioFile(dir + "/song.wav", out, opts);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.files.empty());
  EXPECT_EQ(r.note, "");
  EXPECT_EQ(r.trimmedSec, 0);
  EXPECT_TRUE(fs::is_empty(out));

  // The copy takes the name the output would have, so the transform must move on to song_2.wav and
  // leave the existing file in place.
  fs::copy_file(dir + "/song.wav", out + "/song.wav");
  r = transformAudioFile(dir + "/song.wav", out, TALVENTransformOpts{});
  EXPECT_EQ(names(r.files), std::vector<std::string>{"song_2.wav"});
  opts = TALVENTransformOpts{};
  opts.container = "aiff";
  opts.suffix = "_x";
  r = transformAudioFile(dir + "/song.wav", out, opts);
  EXPECT_EQ(names(r.files), std::vector<std::string>{"song_x.aif"});
  EXPECT_EQ(r.note, text("tf_note_nometa"));
  // The options carry over, and FLAC has no float samples. The request is refused with its own
  // error and not quietly turned into integers.
  opts.container = "flac";
  opts.isFloat = true;
  r = transformAudioFile(dir + "/song.wav", out, opts);
  EXPECT_EQ(r.err, text("tf_err_nofloat"));
  EXPECT_TRUE(r.files.empty());
}

TEST(TransformEngine, FailuresLeaveNothing) {
  const std::string dir = freshFolder("faults");
  const std::string out = dir + "/out";
  fs::create_directories(out);
  const std::string read = text(kTransformReadFailed), write = text(kTransformWriteFailed);

  // A WAV whose header states more frames than it holds.
  writeSines(dir + "/short.wav", 2, 1.0);
  // The header stays readable and still promises the old length, so the missing samples must end
  // in an error and not in a shorter output that looks finished.
  fs::resize_file(dir + "/short.wav", fs::file_size(dir + "/short.wav") - 40000);
  TALVENTransformResult r = transformAudioFile(dir + "/short.wav", out, TALVENTransformOpts{});
  EXPECT_EQ(r.err, read);
  EXPECT_TRUE(r.files.empty());
  EXPECT_TRUE(fs::is_empty(out));
  r = transformAudioFile(dir + "/missing.wav", out, TALVENTransformOpts{});
  EXPECT_EQ(r.err, read);
  // With nothing read, the peak stays at the silence value; a zero would read as a full-scale
  // signal.
  EXPECT_EQ(r.peakIn, kTransformSilencePeakDB);

  // A folder that takes no files.
  writeSines(dir + "/ok.wav", 2, 1.0);
  const std::string locked = dir + "/locked";
  fs::create_directories(locked);
  // Readable and searchable but not writable: the source opens and the output cannot be created.
  // The rights are given back before the expectations, so the folder is not left locked when one
  // of them fails.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  {
    PermissionChecks checks;
    r = transformAudioFile(dir + "/ok.wav", locked, TALVENTransformOpts{});
  }
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(r.err, write);
  EXPECT_TRUE(fs::is_empty(locked));

  // A writer that fails part-way: the partial output is removed.
  {
    // One second of 24-bit stereo at 48 kHz needs 288,000 bytes, so writing stops after about a
    // third. The scope lifts the limit before anything else is written.
    testenv::FileSizeLimit limit(100000);
    r = transformAudioFile(dir + "/ok.wav", out, TALVENTransformOpts{});
  }
  EXPECT_EQ(r.err, write);
  EXPECT_TRUE(r.files.empty());
  EXPECT_TRUE(fs::is_empty(out));
}

// The helper runs as a separate process and receives its arguments through these environment
// variables.
constexpr const char* kKilledSource = "TALVEN_TF_KILLED_SOURCE";
constexpr const char* kKilledFolder = "TALVEN_TF_KILLED_FOLDER";
constexpr const char* kKilledBytes = "TALVEN_TF_KILLED_BYTES";

// The helper: runs only when the test below starts it, never in a plain run.
// It transforms the source and dies by SIGKILL the moment its writes pass the
// given size; returning at all is a failure.
TEST(TransformKilled, DISABLED_HelperDiesHalfWay) {
  const char* source = std::getenv(kKilledSource);
  const char* folder = std::getenv(kKilledFolder);
  const char* bytes = std::getenv(kKilledBytes);
  // getenv returns null for a variable that is not set, and neither stoull nor a string may be
  // built from null, so this check comes before the first use.
  ASSERT_TRUE(source && folder && bytes);
  // The limit must be armed before the transform starts, or the helper would write the whole file
  // and reach the exit below.
  ASSERT_TRUE(testenv::dieBySigkillPastFileSize(std::stoull(bytes)));
  TALVENTransformOpts opts;
  opts.gainMode = "lufs";
  transformAudioFile(source, folder, opts);
  ::_exit(3);
}

// A program killed half way through the transform of a two-minute mix leaves
// no file under the output's name (a partial WAV there would read as a short
// but finished file); the next run writes the whole file under that name.
TEST(TransformKilled, AKilledRunLeavesNoFileUnderTheFinalName) {
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  const std::string dir = freshFolder("killed");
  const std::string source = dir + "/mix.wav";
  ASSERT_EQ(testenv::run("sox -n -r 48000 -b 24 -c 2 '" + source + "' synth 120 pinknoise sine 220 vol 0.3"), 0);
  const std::string out = dir + "/out";
  fs::create_directories(out);
  // Half the output: 120 s of 24-bit stereo at 48 kHz.
  const uint64_t half = 120ull * 48000 * 2 * 3 / 2;
  // The variables must be set before the helper starts, since it inherits the environment at that
  // moment. The whole output has 34,560,000 bytes of samples, so the kill is due at 17,280,000.
  setenv(kKilledSource, source.c_str(), 1);
  setenv(kKilledFolder, out.c_str(), 1);
  setenv(kKilledBytes, std::to_string(half).c_str(), 1);
  ASSERT_TRUE(testenv::runKilledHelper("TransformKilled.DISABLED_HelperDiesHalfWay"));

  uintmax_t written = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    // Leftovers are allowed only under a name that starts with a dot, which marks a hidden file.
    EXPECT_EQ(entry.path().filename().string().front(), '.') << entry.path() << " carries a name of its own";
    written += entry.file_size();
  }
  // Guards against an empty pass: a helper that died before writing would leave an empty folder,
  // and the name check above would have nothing to look at.
  EXPECT_GE(written, half) << "the helper died before it wrote half";
  EXPECT_FALSE(fs::exists(out + "/mix.wav"));

  TALVENTransformOpts opts;
  opts.gainMode = "lufs";
  // Runs into the same folder with the leftover still there, which must neither block the plain
  // name nor push the output to mix_2.wav.
  const TALVENTransformResult r = transformAudioFile(source, out, opts);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.files, std::vector<std::string>{out + "/mix.wav"});
  // 120 s at 48,000 Hz are 5,760,000 samples per channel, so the count proves that the file is
  // whole.
  for (const auto& [option, value] : {std::pair{"-s", "5760000\n"}, {"-c", "2\n"}, {"-b", "24\n"}})
    EXPECT_EQ(testenv::commandOutput(std::string("soxi ") + option + " '" + out + "/mix.wav'"), value) << option;
}

}  // namespace

}  // namespace transform_engine_test
