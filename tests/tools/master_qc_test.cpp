// The master QC run on real files: a clean streaming master with its codec
// pass, the measurements against libebur128, ffmpeg, sox, soxi and mediainfo,
// a batch with an unreadable file and its progress, and a file too large to
// hold in memory.
#include "tools/checks/master_qc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "core/jobs.h"
#include "core/localized_text.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "support/wave_bytes.h"

namespace master_qc_test {

using namespace testsignals;

namespace {

std::string folder() { return testenv::scratchFolder("master_qc"); }

std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

std::vector<std::string> codesOf(const TLVQCResult& r) {
  std::vector<std::string> codes;
  for (const TLVQCCheck& c : r.checks) codes.push_back(c.code + ":" + c.severity);
  return codes;
}

// 20 s of a master: three sines on the left, three others on the right, in
// four 5 s sections 2 dB apart (a level range of 6 dB), with a 50 ms gap at
// 10 s that holds a 20 ms Hann-windowed 1 kHz burst on the left. The sines are
// scaled to the loudness `lufs` (by libebur128); the burst's peak sets the true
// peak at `peakDB` without moving the loudness.
Channels masterPlanes(double rate, double lufs, double peakDB) {
  const auto frames = size_t(20 * rate);
  Channels body(2, std::vector<float>(frames)), burst(2, std::vector<float>(frames));
  const double tau = 2 * std::numbers::pi;
  const size_t gapStart = size_t(10 * rate), gapEnd = size_t(10.05 * rate);
  const auto burstFrames = size_t(0.02 * rate), burstStart = gapStart + size_t(0.015 * rate);
  for (size_t i = 0; i < frames; ++i) {
    if (i >= gapStart && i < gapEnd) continue;
    const double t = double(i) / rate;
    const double g = std::pow(10.0, -2.0 * std::min(3.0, std::floor(t / 5)) / 20) / 3;
    body[0][i] = float(g * (std::sin(tau * 220 * t) + std::sin(tau * 660 * t) + std::sin(tau * 1760 * t)));
    body[1][i] = float(g * (std::sin(tau * 330 * t) + std::sin(tau * 990 * t) + std::sin(tau * 2640 * t)));
  }
  const double amplitude = std::pow(10.0, peakDB / 20);
  for (size_t k = 0; k < burstFrames; ++k) {
    const double window = 0.5 * (1 - std::cos(tau * double(k) / double(burstFrames)));
    const double phase = tau * 1000 * (double(k) - double(burstFrames) / 2) / rate;
    burst[0][burstStart + k] = float(amplitude * window * std::cos(phase));
  }
  double gain = 1;
  Channels planes;
  for (int pass = 0; pass < 3; ++pass) {
    planes = burst;
    for (size_t c = 0; c < 2; ++c)
      for (size_t i = 0; i < frames; ++i) planes[c][i] += float(gain) * body[c][i];
    gain *= std::pow(10.0, (lufs - ebur128Measure(planes, rate, {1, 1}).integrated) / 20);
  }
  return planes;
}

// The planes as an integer WAV of `bits`, through sox without dither.
std::string integerWav(const std::string& name, const Channels& planes, double rate, int bits) {
  const std::string floatPath = folder() + "/" + name + "_float.wav";
  const std::string path = folder() + "/" + name + ".wav";
  testenv::writeFloatWav(floatPath, planes, rate);
  testenv::commandOutput("sox -D '" + floatPath + "' -b " + std::to_string(bits) + " '" + path + "'");
  return path;
}

double ffmpegIntegratedLUFS(const std::string& path) {
  const std::string line = testenv::commandOutput("ffmpeg -nostats -hide_banner -i '" + path +
                                                  "' -af ebur128 -f null - 2>&1 | grep -E '^ +I:' | tail -1");
  return testenv::numberIn(line.substr(line.find("I:") + 2));
}

TEST(MasterQCRun, ACleanStreamingMasterPassesItsSixChecks) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const Channels planes = masterPlanes(44100, -14.3, -1.2);
  const std::string path = integerWav("streaming", planes, 44100, 16);
  testenv::BundleLanguage language(QStringLiteral("en"));
  LogCapture log(TALVENLogLevel::info);
  std::vector<std::pair<std::string, double>> steps;
  const TLVQCResult r = checkQCFile(path, TLVQCTarget::byID("streaming"),
                                    [&](const QString& t, double f) { steps.emplace_back(t.toStdString(), f); });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.name, "streaming.wav");
  EXPECT_EQ(r.url, path);
  EXPECT_EQ(codesOf(r),
            (std::vector<std::string>{"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}));
  EXPECT_EQ(r.verdict(), "ok");
  EXPECT_NEAR(r.lufs, -14.3, 0.05);
  EXPECT_NEAR(r.truePeak, -1.2, 0.1);
  EXPECT_GT(r.truePeakCoded, -1.5f);
  EXPECT_LE(r.truePeakCoded, -0.95f);
  EXPECT_NEAR(r.lra, 6, 0.1);
  EXPECT_EQ(r.bits, 16);
  EXPECT_EQ(r.usedBits, 16);
  EXPECT_FALSE(r.dualMono);
  EXPECT_NEAR(r.correlation, 0, 0.05);
  EXPECT_EQ(r.clipRuns, 0);
  EXPECT_NEAR(r.seconds, 20, 1e-9);
  const std::vector<std::pair<std::string, double>> expected{{text("qc_p_probe"), 0.1},
                                                             {text("qc_p_loud"), 0.35},
                                                             {"Codec round trip (Spotify Very High) …", 0.7},
                                                             {text("qc_p_judge"), 0.95},
                                                             {"", 1.0}};
  EXPECT_EQ(steps, expected);
  const std::vector<std::string> lines = log.startingWith("QC streaming: streaming.wav · ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "QC streaming: streaming.wav · " + testenv::fixedText(r.lufs, 1) + " LUFS · " +
                          testenv::fixedText(r.truePeak, 2) + " dBTP · nach Codec " +
                          testenv::fixedText(r.truePeakCoded, 2) + " · 0 Fehler 0 Warnungen");
}

// Loudness and true peak at the file's own rate against libebur128 and
// ffmpeg's ebur128 filter.
TEST(MasterQCRun, LoudnessAndTruePeakAgreeWithLibebur128AndFfmpeg) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  for (const double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    const Channels planes = masterPlanes(rate, -19.7, -4);
    const std::string path = integerWav("judged" + std::to_string(int(rate)), planes, rate, 24);
    const TLVQCResult r = checkQCFile(path, TLVQCTarget::byID("ebu"));
    const Ebur128Reading judge = ebur128Measure(planes, rate, {1, 1});
    EXPECT_EQ(r.err, "");
    EXPECT_NEAR(r.lufs, judge.integrated, 0.1);
    EXPECT_NEAR(r.lufs, ffmpegIntegratedLUFS(path), 0.1);
    EXPECT_NEAR(r.truePeak, judge.truePeakDB, 0.3);
    EXPECT_EQ(r.truePeakCoded, -144);  // "ebu" names no codec
  }
}

struct SilenceSpans {
  double lead = 0, tail = 0;
};

// Lead and tail silence as ffmpeg's silencedetect finds them at -60 dB.
SilenceSpans ffmpegSilences(const std::string& path, double seconds) {
  const std::string out = testenv::commandOutput("ffmpeg -nostats -hide_banner -i '" + path +
                                                 "' -af silencedetect=n=-60dB:d=0.01 -f null - 2>&1 | "
                                                 "grep -oE 'silence_(start|end): [-0-9.e]+' || true");
  std::vector<std::pair<bool, double>> marks;  // (is start, time)
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    marks.emplace_back(line.starts_with("silence_start"), testenv::numberIn(line.substr(line.find(':') + 1)));
  SilenceSpans spans;
  if (marks.empty()) return spans;
  if (marks.front().first && marks.front().second < 1e-3 && marks.size() > 1) spans.lead = marks[1].second;
  // The last silence runs to the end when no end follows its start, or the end is the file's.
  size_t last = marks.size();
  while (last > 0 && !marks[last - 1].first) --last;
  if (last > 0 && (last == marks.size() || marks[last].second > seconds - 1e-3) && marks[last - 1].second > 1e-3)
    spans.tail = seconds - marks[last - 1].second;
  return spans;
}

double soxStat(const std::string& path, const std::string& row) {
  const std::string line = testenv::commandOutput("sox '" + path + "' -n stats 2>&1 | grep '^" + row + "'");
  return testenv::numberIn(line.substr(row.size()));
}

// The largest absolute DC offset of a channel as ffmpeg's astats gives it.
double ffmpegDC(const std::string& path) {
  const std::string out = testenv::commandOutput("ffmpeg -nostats -hide_banner -i '" + path +
                                                 "' -af astats -f null - 2>&1 | "
                                                 "grep -oE 'DC offset: [-0-9.e]+'");
  double dc = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    dc = std::max(dc, std::fabs(testenv::numberIn(line.substr(line.find(':') + 1))));
  return dc;
}

TEST(MasterQCRun, FormatDCAndSilencesAgreeWithSoxFfmpegAndMediainfo) {
  for (const char* tool : {"sox", "soxi", "ffmpeg", "mediainfo"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  struct Case {
    const char* name;
    std::string make;  // the sox command after "sox -D -n"; {} stands for the output
    int usedBits;
    double lead, tail;  // s, as made
  };
  const std::string f = folder() + "/";
  const Case cases[] = {
      {"padded", "-r 44100 -b 16 -c 2 " + f + "padded16.wav synth 4 sine 440 sine 660 vol 0.9 && sox -D " + f +
                     "padded16.wav -b 24 {}",
       16, 0, 0},
      {"noise_dc", "-r 48000 -b 24 -c 2 {} synth 4 whitenoise vol 0.9 dcshift 0.01", 24, 0, 0},
      {"silences", "-r 44100 -b 16 -c 2 {} synth 3 sine 1000 sine 1500 vol 0.9 pad 2.5 1.5", 16, 2.5, 1.5},
      {"mono", "-r 22050 -b 16 -c 1 {} synth 3 sine 440 vol 0.9 pad 0.3 0", 16, 0.3, 0},
      {"six", "-r 48000 -b 24 -c 6 {} synth 3 pinknoise vol 0.8", 24, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = f + c.name + ".wav";
    std::string make = "sox -D -n " + c.make;
    make.replace(make.find("{}"), 2, path);
    testenv::commandOutput(make);
    const TLVQCResult r = checkQCFile(path, TLVQCTarget::byID("cd"));
    ASSERT_EQ(r.err, "");
    EXPECT_EQ(r.rate, testenv::numberIn(testenv::commandOutput("soxi -r '" + path + "'")));
    EXPECT_EQ(double(r.bits), testenv::numberIn(testenv::commandOutput("soxi -b '" + path + "'")));
    EXPECT_EQ(double(r.channels), testenv::numberIn(testenv::commandOutput("soxi -c '" + path + "'")));
    std::istringstream mediainfo(
        testenv::commandOutput("mediainfo --Inform='Audio;%SamplingRate% %BitDepth% %Channels%' '" + path + "'"));
    double rate = 0, bits = 0, channels = 0;
    mediainfo >> rate >> bits >> channels;
    EXPECT_EQ(r.rate, rate);
    EXPECT_EQ(double(r.bits), bits);
    EXPECT_EQ(double(r.channels), channels);
    EXPECT_EQ(r.usedBits, c.usedBits);
    // sox counts the bits from the highest one used: every fixture peaks above half scale.
    EXPECT_EQ(double(r.usedBits), soxStat(path, "Bit-depth"));
    EXPECT_NEAR(r.dcMax, ffmpegDC(path), 1e-5);
    const SilenceSpans judge = ffmpegSilences(path, r.seconds);
    EXPECT_NEAR(r.leadSilence, judge.lead, 0.01);
    EXPECT_NEAR(r.tailSilence, judge.tail, 0.01);
    EXPECT_NEAR(judge.lead, c.lead, 0.01);
    EXPECT_NEAR(judge.tail, c.tail, 0.01);
  }
}

// FLAC stores its depth as a WAVE file does, and sox and its FLAC twin read
// back the same samples: the twins are judged alike. An MP3 states no depth and
// so has no depth check, and takes no part in the release's depths.
TEST(MasterQCRun, AFlacIsJudgedByTheDepthItStoresAsItsWaveTwin) {
  for (const char* tool : {"sox", "soxi", "ffmpeg"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  const Channels planes = masterPlanes(48000, -23, -3);
  std::vector<std::string> paths;
  for (const int bits : {16, 24}) {
    const std::string wav = integerWav("twin" + std::to_string(bits), planes, 48000, bits);
    const std::string flac = folder() + "/twin" + std::to_string(bits) + ".flac";
    testenv::commandOutput("sox -D '" + wav + "' '" + flac + "'");
    ASSERT_EQ(testenv::commandOutput("soxi -b '" + flac + "'"), std::to_string(bits) + "\n");
    paths.insert(paths.end(), {wav, flac});
  }
  const std::string mp3 = folder() + "/twin.mp3";
  testenv::commandOutput("ffmpeg -v error -y -i '" + paths[2] + "' -c:a libmp3lame -b:a 320k '" + mp3 + "'");
  paths.push_back(mp3);
  testenv::BundleLanguage language(QStringLiteral("en"));
  const TLVMasterQCRun run = runMasterQC(paths, "ebu");
  ASSERT_EQ(run.results.size(), 5u);
  for (size_t i = 0; i < 4; i += 2) {
    const TLVQCResult& wav = run.results[i];
    const TLVQCResult& flac = run.results[i + 1];
    SCOPED_TRACE(flac.name);
    EXPECT_EQ(flac.bits, wav.bits);
    EXPECT_EQ(codesOf(flac), codesOf(wav));
    EXPECT_EQ(flac.verdict(), wav.verdict());
  }
  EXPECT_EQ(run.results[1].bits, 16);
  EXPECT_EQ(run.results[3].bits, 24);
  EXPECT_EQ(codesOf(run.results[1]).at(1), "bits:fail");
  EXPECT_EQ(codesOf(run.results[3]).at(1), "bits:ok");
  const TLVQCResult& lossy = run.results[4];
  EXPECT_EQ(lossy.err, "");
  EXPECT_EQ(lossy.bits, 0);
  for (const std::string& code : codesOf(lossy)) EXPECT_FALSE(code.starts_with("bits:")) << code;
  const auto depths = std::find_if(run.release.begin(), run.release.end(),
                                   [](const TLVQCCheck& c) { return c.code == "rel_bits"; });
  ASSERT_NE(depths, run.release.end());
  EXPECT_EQ(depths->value, "16, 24");
}

TEST(MasterQCRun, ABatchRelaysProgressAndGoesOnAfterAnUnreadableFile) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string a = folder() + "/a.wav", b = folder() + "/b.wav", bad = folder() + "/bad.wav";
  for (const std::string& path : {a, b})
    testenv::commandOutput("sox -D -n -r 44100 -b 16 -c 2 '" + path + "' synth 3 sine 440 sine 660 vol 0.5");
  std::ofstream(bad) << "not audio";

  LogCapture log(TALVENLogLevel::info);
  std::vector<std::pair<std::string, double>> steps;
  const TLVMasterQCRun run = runMasterQC({a, b, bad}, "cd", [&](const QString& t, double f) {
    steps.emplace_back(t.toStdString(), f);
  });
  ASSERT_EQ(run.results.size(), 3u);
  EXPECT_EQ(run.results[0].name, "a.wav");
  EXPECT_EQ(run.results[1].name, "b.wav");
  EXPECT_EQ(run.results[0].verdict(), "ok");
  EXPECT_EQ(run.results[1].verdict(), "ok");
  const TLVQCResult& failed = run.results[2];
  EXPECT_EQ(failed.verdict(), "fail");
  EXPECT_EQ(failed.err, text("sd_err_unreadable"));
  EXPECT_TRUE(failed.checks.empty());
  EXPECT_EQ(failed.lufs, -70);
  EXPECT_EQ(failed.truePeak, -144);
  EXPECT_EQ(failed.correlation, 1);
  EXPECT_TRUE(run.release.empty());  // two equal files
  EXPECT_EQ(qcBatchCounts(run.results, run.release).verdict(), "ok");

  // b.wav's loudness step at (1 + 0.35) / 3; the bad file stops after its probe.
  const auto at = [&](const std::string& t) {
    for (const auto& [stepText, fraction] : steps)
      if (stepText == t) return fraction;
    return -1.0;
  };
  EXPECT_NEAR(at("b.wav · " + text("qc_p_loud")), 0.45, 1e-12);
  EXPECT_NEAR(at("bad.wav · " + text("qc_p_probe")), (2 + 0.1) / 3, 1e-12);
  EXPECT_EQ(at("bad.wav · " + text("qc_p_loud")), -1);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), (std::pair<std::string, double>{"", 1.0}));
  std::vector<double> fractions;
  for (const auto& step : steps) fractions.push_back(step.second);
  EXPECT_TRUE(std::ranges::is_sorted(fractions));
  EXPECT_EQ(std::ranges::count(steps, std::pair<std::string, double>{"", 1.0}), 1);
  // A finished file ends at its own share.
  EXPECT_NEAR(at(""), 1.0 / 3, 1e-12);

  EXPECT_TRUE(log.has(TALVENLogLevel::info, "QC: 3 Dateien gegen " + TLVQCTarget::byID("cd").name + " · 0 Fehler"));
  ASSERT_EQ(log.startingWith("QC cd: a.wav · ").size(), 1u);
  EXPECT_TRUE(log.startingWith("QC cd: a.wav · ")[0].ends_with(" dBTP · 0 Fehler 0 Warnungen"));
  EXPECT_TRUE(log.startingWith("QC cd: bad.wav").empty());

  // Without a progress function the run goes the same way; an unknown target is "streaming".
  const TLVMasterQCRun quiet = runMasterQC({bad}, "Streaming");
  ASSERT_EQ(quiet.results.size(), 1u);
  EXPECT_EQ(quiet.results[0].err, text("sd_err_unreadable"));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "QC: 1 Dateien gegen " + TLVQCTarget::byID("streaming").name + " · 0 Fehler"));
  std::vector<std::pair<std::string, double>> none;
  runMasterQC({}, "cd", [&](const QString& t, double f) { none.emplace_back(t.toStdString(), f); });
  EXPECT_EQ(none, (std::vector<std::pair<std::string, double>>{{"", 1.0}}));
}

TEST(MasterQCRun, AFileTooLargeForMemoryIsRefusedAndTheBatchGoesOn) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  // A float RF64 whose data chunk claims as many bytes as the memory available.
  // The file is sparse, so it takes no disk, and it is never read.
  const std::string big = folder() + "/big.wav";
  const std::optional<uint64_t> available = availableMemoryBytes();
  ASSERT_TRUE(available);
  const uint64_t dataBytes = *available / 8 * 8;
  {
    std::ofstream out(big, std::ios::binary | std::ios::trunc);
    out << testenv::waveBytes("RF64", {{"ds64", testenv::ds64Body(dataBytes + 72, dataBytes, dataBytes / 8), {}},
                                       {"fmt ", testenv::fmtBody(3, 2, 48000, 32), {}},
                                       {"data", "", 0xFFFFFFFFu}});
  }
  std::filesystem::resize_file(big, std::filesystem::file_size(big) + dataBytes);
  const std::string small = folder() + "/small.wav";
  testenv::commandOutput("sox -D -n -r 44100 -b 16 -c 2 '" + small + "' synth 2 sine 440 sine 660 vol 0.5");

  LogCapture log;
  const TLVMasterQCRun run = runMasterQC({big, small}, "cd");
  std::filesystem::remove(big);
  ASSERT_EQ(run.results.size(), 2u);
  EXPECT_EQ(run.results[0].err, text("qc_err_read"));
  EXPECT_TRUE(run.results[0].checks.empty());
  EXPECT_EQ(run.results[0].verdict(), "fail");
  EXPECT_EQ(run.results[1].err, "");
  EXPECT_FALSE(run.results[1].checks.empty());
  ASSERT_EQ(log.startingWith("QC: big.wav braucht ").size(), 1u);
  EXPECT_TRUE(log.contains("[" + std::string(talvenLogPrefix(TALVENLogLevel::error)) + "] QC: big.wav braucht "));
}

}  // namespace

}  // namespace master_qc_test
