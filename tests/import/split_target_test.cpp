// The multichannel splitter judged from outside: sox makes the sources and
// reads the outputs back as raw floats, ffprobe and soxi read the headers, and
// NumPy compares samples bit for bit and finds the tone after a rate change.
// Sources are 24-bit, so sox's own integer path carries every sample exactly.
#include "core/jobs.h"
#include "import/split_target.h"
#include "project/adm_class.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace split_target_test {

namespace fs = std::filesystem;

namespace {

std::string folder() { return testenv::scratchFolder("split"); }

std::string sh(const std::string& command) {
  std::string out = testenv::commandOutput(command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A 24-bit source made by sox: `synth` arguments per channel.
std::string makeSource(const std::string& name, int rate, int channels, int64_t frames, const std::string& synth) {
  const std::string path = folder() + "/" + name;
  // Rate and channels stand before -n, so sox makes the samples at that rate
  // and the length counts them.
  sh("sox -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -n -b 24 " + quoted(path) + " synth " +
     std::to_string(frames) + "s " + synth);
  return path;
}

// The samples of a file's channel (1-based, as sox counts) as raw floats.
std::string rawChannel(const std::string& path, int channel) {
  const std::string raw = path + ".ch" + std::to_string(channel) + ".f32";
  sh("sox " + quoted(path) + " -t f32 " + quoted(raw) + " remix " + std::to_string(channel));
  return raw;
}

// Whether two raw float files hold the same bits; "n" with the sample count.
std::string compareBits(const std::string& a, const std::string& b) {
  std::string out;
  EXPECT_EQ(testenv::runPython("import numpy as np\n"
                               "a = np.fromfile('" + a + "', dtype='<u4')\n"
                               "b = np.fromfile('" + b + "', dtype='<u4')\n"
                               "print('same' if a.shape == b.shape and (a == b).all() else 'differ', len(a), len(b))\n",
                               &out),
            0)
      << out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string ffprobe(const std::string& path, const std::string& entry) {
  return sh("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry + " -of default=nw=1:nk=1 " +
            quoted(path));
}

bool exists(const std::string& path) { return fs::exists(path); }

// Clears the shared cancel flag around a test that sets it.
struct CancelReset {
  ~CancelReset() { jobCancelRequested = false; }
};

TEST(Splitter, ChannelsSilenceSwapAndFormat) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  const std::string source =
      makeSource("stereo.wav", 48000, 2, 100000, "sine 440 noise vol 0.5");  // a sine left, noise right
  const std::string out = folder() + "/deep/new/folder";  // missing folders are made
  const std::vector<TALVENSplitTarget> targets = {
      {out + "/left.wav", {0}},
      {out + "/right.wav", {1}},
      {out + "/silent.wav", {5}},
      {out + "/swapped.wav", {1, 0}},
  };
  std::vector<double> fractions;
  LogCapture log;
  ASSERT_TRUE(splitToMonoFiles(source, targets, [&](double f) { fractions.push_back(f); }));
  EXPECT_EQ(log.startingWith("Split: "), std::vector<std::string>{"Split: 4 float32-WAVs, 100000 frames"});
  // Two blocks: 65,536 and 34,464 frames.
  EXPECT_EQ(fractions, (std::vector<double>{0.65536, 1.0}));

  for (const TALVENSplitTarget& t : targets) {
    SCOPED_TRACE(t.url);
    EXPECT_EQ(ffprobe(t.url, "codec_name"), "pcm_f32le");
    EXPECT_EQ(ffprobe(t.url, "sample_rate"), "48000");
    EXPECT_EQ(ffprobe(t.url, "channels"), std::to_string(t.channels.size()));
    EXPECT_EQ(sh("soxi -s " + quoted(t.url)), "100000");
  }
  // Bit for bit: each output channel is its source channel.
  EXPECT_EQ(compareBits(rawChannel(targets[0].url, 1), rawChannel(source, 1)), "same 100000 100000");
  EXPECT_EQ(compareBits(rawChannel(targets[1].url, 1), rawChannel(source, 2)), "same 100000 100000");
  EXPECT_EQ(compareBits(rawChannel(targets[3].url, 1), rawChannel(source, 2)), "same 100000 100000");
  EXPECT_EQ(compareBits(rawChannel(targets[3].url, 2), rawChannel(source, 1)), "same 100000 100000");
  // An index beyond the source's channels: digital silence of the source's length.
  EXPECT_EQ(sh("sox " + quoted(targets[2].url) + " -n stat 2>&1 | grep 'Maximum amplitude' | tr -s ' '"),
            "Maximum amplitude: 0.000000");

  // No targets: the source is read through all the same.
  fractions.clear();
  log.clear();
  EXPECT_TRUE(splitToMonoFiles(source, {}, [&](double f) { fractions.push_back(f); }));
  EXPECT_EQ(fractions, (std::vector<double>{0.65536, 1.0}));
  EXPECT_EQ(log.startingWith("Split: "), std::vector<std::string>{"Split: 0 float32-WAVs, 100000 frames"});
}

TEST(Splitter, KeepsTheSourceRateOrConvertsToTheImportRate) {
  const int64_t frames = 100000;
  const std::string source = makeSource("tone44.wav", 44100, 2, frames, "sine 1000 vol 0.5");
  const std::string kept = folder() + "/rate/kept.wav";
  ASSERT_TRUE(splitToMonoFiles(source, {{kept, {0}}}));
  EXPECT_EQ(sh("soxi -r " + quoted(kept)), "44100");
  EXPECT_EQ(sh("soxi -s " + quoted(kept)), std::to_string(frames));

  const std::string left = folder() + "/rate/left48.wav";
  const std::string both = folder() + "/rate/both48.wav";
  const std::string silent = folder() + "/rate/silent48.wav";
  std::vector<double> fractions;
  ASSERT_TRUE(splitToMonoFiles(source, {{left, {0}}, {both, {1, 0}}, {silent, {9}}},
                               [&](double f) { fractions.push_back(f); }, kImportSampleRate_hz));
  EXPECT_EQ(fractions, (std::vector<double>{0.65536, 1.0}));  // progress follows the source
  const auto expected = std::to_string(std::llround(static_cast<double>(frames) * 48000.0 / 44100.0));
  for (const std::string& path : {left, both, silent}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(sh("soxi -r " + quoted(path)), "48000");
    EXPECT_EQ(sh("soxi -s " + quoted(path)), expected);
    EXPECT_EQ(ffprobe(path, "codec_name"), "pcm_f32le");
  }
  // The tone keeps its pitch: the spectrum's peak sits at 1 kHz.
  std::string peak;
  ASSERT_EQ(testenv::runPython("import numpy as np\n"
                               "x = np.fromfile('" + rawChannel(left, 1) + "', dtype='<f4').astype(np.float64)\n"
                               "s = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
                               "print('%.1f' % (np.argmax(s) * 48000.0 / len(x)))\n",
                               &peak),
            0)
      << peak;
  EXPECT_NEAR(testenv::numberIn(peak), 1000.0, 48000.0 / 108844.0);
  // Both outputs carry the same converted channels.
  EXPECT_EQ(compareBits(rawChannel(left, 1), rawChannel(both, 2)), "same " + expected + " " + expected);
  EXPECT_EQ(sh("sox " + quoted(silent) + " -n stat 2>&1 | grep 'Maximum amplitude' | tr -s ' '"),
            "Maximum amplitude: 0.000000");
}

TEST(Splitter, CancelAfterABlockRemovesEveryOutput) {
  CancelReset reset;
  const std::string source = makeSource("long.wav", 48000, 3, 48000 * 20, "sine 300 sine 400 sine 500");
  const std::string out = folder() + "/cancelled";
  const std::vector<TALVENSplitTarget> targets = {{out + "/a/1.wav", {0}}, {out + "/b/2.wav", {1}}, {out + "/3.wav", {2}}};
  std::vector<double> fractions;
  LogCapture log;
  EXPECT_FALSE(splitToMonoFiles(source, targets, [&](double f) {
    fractions.push_back(f);
    jobCancelRequested = true;  // the user cancels while the first block is written
  }));
  EXPECT_EQ(fractions.size(), 1u);  // stopped after the current block
  for (const TALVENSplitTarget& t : targets) EXPECT_FALSE(exists(t.url)) << t.url;
  EXPECT_TRUE(fs::is_directory(out + "/a"));
  EXPECT_TRUE(fs::is_directory(out + "/b"));
  EXPECT_TRUE(log.startingWith("Split: ").empty());  // a cancel writes no line
}

TEST(Splitter, FailuresLeaveNoOutputs) {
  LogCapture log;
  const std::string out = folder() + "/failures";

  // Files cut short behind their headers: the tracks would be shorter than
  // the source. A WAVE file says so in its data chunk; a compressed file ends
  // its reads early.
  struct CutCase {
    std::string name;
    std::string line;
    double rate;
  };
  for (const CutCase& c : {CutCase{"whole.wav", "Split: Quelle unvollstaendig: cut_whole.wav", 0},
                           CutCase{"whole.wav", "Split: Quelle unvollstaendig: cut_whole.wav", kImportSampleRate_hz},
                           CutCase{"whole.flac", "Split: Quelle bricht bei Frame ", 0},
                           CutCase{"whole.flac", "Split: Quelle bricht bei Frame ", kImportSampleRate_hz}}) {
    SCOPED_TRACE(c.name + " at " + std::to_string(c.rate));
    const std::string whole = makeSource(c.name, 44100, 2, 300000, "sine 300 sine 500");
    const std::string cut = folder() + "/cut_" + c.name;
    sh("head -c $(( $(stat -c %s " + quoted(whole) + ") / 2 )) " + quoted(whole) + " > " + quoted(cut));
    log.clear();
    EXPECT_FALSE(splitToMonoFiles(cut, {{out + "/cut_l.wav", {0}}, {out + "/cut_r.wav", {1}}}, {}, c.rate));
    EXPECT_FALSE(exists(out + "/cut_l.wav"));
    EXPECT_FALSE(exists(out + "/cut_r.wav"));
    const auto lines = log.startingWith("Split: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
  }

  // Sources that cannot be split: nothing is created.
  const std::string notAudio = folder() + "/notes.wav";
  std::ofstream(notAudio) << "not a wave file";
  const std::string empty = folder() + "/empty.wav";
  testenv::writeFloatWav(empty, {{}, {}});
  struct Case {
    std::string source;
    std::string line;
  };
  for (const Case& c : {Case{notAudio, "Split: Quelle nicht lesbar: notes.wav"},
                        Case{folder() + "/absent.wav", "Split: Quelle nicht lesbar: absent.wav"},
                        Case{empty, "Split: leere/ungueltige Quelle"}}) {
    SCOPED_TRACE(c.source);
    log.clear();
    EXPECT_FALSE(splitToMonoFiles(c.source, {{out + "/never.wav", {0}}}));
    EXPECT_FALSE(exists(out + "/never.wav"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, c.line));
  }

  // A target that cannot be made, after one that could: neither stays.
  const std::string source = makeSource("pair.wav", 48000, 2, 1000, "sine 300 sine 500");
  const std::string locked = out + "/locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  {
    PermissionChecks asUser;
    log.clear();
    EXPECT_FALSE(splitToMonoFiles(source, {{out + "/first.wav", {0}}, {locked + "/second.wav", {1}}}));
  }
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Split: Output nicht anlegbar: second.wav"));
  EXPECT_FALSE(exists(out + "/first.wav"));
  fs::permissions(locked, fs::perms::owner_all);

  // A target without channels fails the same way.
  log.clear();
  EXPECT_FALSE(splitToMonoFiles(source, {{out + "/one.wav", {0}}, {out + "/none.wav", {}}}));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Split: Output nicht anlegbar: none.wav"));
  EXPECT_FALSE(exists(out + "/one.wav"));
  EXPECT_FALSE(exists(out + "/none.wav"));
}

}  // namespace

}  // namespace split_target_test
