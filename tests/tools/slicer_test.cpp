// The slicer on recordings written by sox: where regions of sound begin and
// end, how they widen, merge and drop, the snippets' names, lengths and
// fades, and runs over several recordings with their failures.
#include "tools/delivery/slicer.h"

#include "core/localized_text.h"
#include "platform/audio_file.h"
#include "python_fixtures.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace slicer_test {

namespace {

constexpr int kRate = 48000;

struct Span {
  int64_t from, to;  // inclusive
  float level;
};

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A mono 32-bit float WAV of `frames` frames: silence, with the spans at their levels.
std::string recording(const std::string& folder, const std::string& name, int64_t frames,
                      const std::vector<Span>& spans) {
  std::vector<float> samples(size_t(frames), 0.0f);
  for (const Span& s : spans)
    for (int64_t k = s.from; k <= s.to; ++k) samples[size_t(k)] = s.level;
  const std::string raw = toolstest::rawFloats(name, samples);
  const std::string path = folder + "/" + name;
  testenv::commandOutput("sox -D -t f32 -r 48000 -c 1 " + quoted(raw) + " -e floating-point -b 32 " + quoted(path));
  return path;
}

std::string folderFor(const std::string& test) {
  const std::string folder = testenv::scratchFolder("slicer") + "/" + test;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A setup in whole milliseconds (48 frames each at 48 kHz).
TLVCutSetup setupOf(float thresholdDB, double silenceMs, double lengthMs, double preMs, double postMs) {
  TLVCutSetup s;
  s.thresholdDB = thresholdDB;
  s.minSilenceMs = silenceMs;
  s.minLengthMs = lengthMs;
  s.preRollMs = preMs;
  s.postRollMs = postMs;
  return s;
}

std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// The samples of a float WAV file (one channel) as SciPy reads them.
std::vector<float> wavSamples(const std::string& path) {
  const std::vector<double> numbers = toolstest::pythonNumbers(
      "import warnings\n"
      "from scipy.io import wavfile\n"
      "warnings.simplefilter('ignore')\n"
      "rate, x = wavfile.read('" + path + "')\n"
      "assert x.dtype.name == 'float32'\n"
      "print(' '.join('%.9g' % v for v in x))\n");
  return std::vector<float>(numbers.begin(), numbers.end());
}

}  // namespace

TEST(Slicer, RegionsOpenCloseWidenMergeAndDropAsTheSettingsSay) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string folder = folderFor("detect");
  // Standard: -60 dB, a region ends after 10 ms (480 frames) of quiet, cuts of at least
  // 20 ms (960 frames), 1 ms (48 frames) before and 2 ms (96 frames) after.
  const TLVCutSetup standard = setupOf(-60, 10, 20, 1, 2);
  struct Cut {
    int64_t start, end;
    float peak;
  };
  struct Case {
    const char* name;
    std::vector<Span> spans;
    TLVCutSetup setup;
    std::vector<Cut> cuts;
  };
  const std::vector<Case> cases = {
      {"never loud", {{1000, 5000, 0.0009f}}, standard, {}},
      // The widened end stops at the last frame.
      {"sound to the end", {{8000, 9599, 0.5f}}, standard, {{7952, 9599, 0.5f}}},
      // 479 quiet frames keep one region; the 480th quiet frame closes it.
      {"gap of S - 1", {{1000, 1999, 0.5f}, {2479, 3478, 0.5f}}, standard, {{952, 3574, 0.5f}}},
      {"gap of S", {{1000, 1999, 0.5f}, {2480, 3479, 0.5f}}, standard, {{952, 2095, 0.5f}, {2432, 3575, 0.5f}}},
      // With 1 ms of silence ending a region, widened regions sharing frame 2095 merge with the
      // larger peak; one frame later they only touch and stay apart.
      {"sharing one frame", {{1000, 1999, 0.5f}, {2143, 3142, 0.8f}}, setupOf(-60, 1, 20, 1, 2),
       {{952, 3238, 0.8f}}},
      {"touching", {{1000, 1999, 0.5f}, {2144, 3143, 0.8f}}, setupOf(-60, 1, 20, 1, 2),
       {{952, 2095, 0.5f}, {2096, 3239, 0.8f}}},
      // end - start = M stays, M - 1 goes.
      {"shortest", {{1000, 1960, 0.5f}, {5000, 5959, 0.5f}}, setupOf(-60, 10, 20, 0, 0), {{1000, 1960, 0.5f}}},
      // 0 dB: only full scale is sound.
      {"threshold 0", {{1000, 1999, 0.999f}, {5000, 5999, 1.0f}}, setupOf(0, 10, 0, 0, 0), {{5000, 5999, 1.0f}}},
      // No silence needed: one quiet frame ends a region.
      {"silence 0", {{1000, 1999, 0.5f}, {2001, 3000, 0.25f}}, setupOf(-60, 0, 0, 0, 0),
       {{1000, 1999, 0.5f}, {2001, 3000, 0.25f}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const TLVCutJob job = scanRecording(recording(folder, "case" + std::to_string(i) + ".wav", 9600, c.spans), c.setup);
    EXPECT_EQ(job.err, "");
    EXPECT_EQ(job.rate, kRate);
    EXPECT_EQ(job.channels, 1);
    EXPECT_DOUBLE_EQ(job.seconds, 0.2);
    ASSERT_EQ(job.cuts.size(), c.cuts.size());
    for (size_t k = 0; k < c.cuts.size(); ++k) {
      EXPECT_EQ(job.cuts[k].index, int(k) + 1);
      EXPECT_EQ(job.cuts[k].startFrame, c.cuts[k].start);
      EXPECT_EQ(job.cuts[k].endFrame, c.cuts[k].end);
      EXPECT_FLOAT_EQ(job.cuts[k].peakDB, 20 * std::log10(c.cuts[k].peak));
      EXPECT_FALSE(job.cuts[k].written);
    }
  }
}

// Tones between silences, cut with the pane's own settings, beside ffmpeg's silence detector at -60 dB
// over 0.3 s: each cut starts the pre-roll before a silence ends and ends the post-roll after the next
// one starts.
TEST(Slicer, CutsBracketWhatFfmpegFindsSilentWithinTheRolls) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  const std::string path = folderFor("ffmpeg") + "/tones.wav";
  testenv::commandOutput("sox -D -n -r 48000 -c 2 -b 24 " + quoted(path) +
                         " synth 1 sine 0 : synth 2 sine 440 vol 0.5 : synth 1 sine 0 : synth 1.5 sine 1000 vol 0.5 :"
                         " synth 1 sine 0");
  const TLVCutJob job = scanRecording(path, TLVCutSetup{});
  ASSERT_EQ(job.err, "");
  ASSERT_EQ(job.cuts.size(), 2u);
  std::string log;
  testenv::run("ffmpeg -hide_banner -nostats -i " + quoted(path) + " -af silencedetect=n=-60dB:d=0.3 -f null - 2>&1",
               &log);
  std::vector<double> starts, ends;
  const std::regex line("silence_(start|end): ([0-9.]+)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    ((*it)[1] == "start" ? starts : ends).push_back(testenv::numberIn((*it)[2].str()));
  ASSERT_EQ(starts.size(), 3u);
  ASSERT_EQ(ends.size(), 3u);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(double(job.cuts[k].startFrame) / kRate, ends[k] - 0.030, 0.002);
    EXPECT_NEAR(double(job.cuts[k].endFrame) / kRate, starts[k + 1] + 0.150, 0.002);
    EXPECT_NEAR(job.cuts[k].peakDB, 20 * std::log10(0.5), 0.01);
  }
}

TEST(Slicer, NamesAndLabels) {
  TLVCut cut;
  cut.startFrame = 4005888;
  cut.endFrame = 4037760;
  cut.rate = kRate;
  TLVCutSetup setup;
  EXPECT_EQ(cutFileName("take", cut, setup), "take_00-01-23-456_00-01-24-120_00-00-00-664.wav");
  setup.timeFormat = "tc";
  EXPECT_EQ(cutFileName("take", cut, setup), "take_00-01-23-11_00-01-24-03_00-00-00-16.wav");
  setup.timeFormat = "";
  EXPECT_EQ(cutFileName("take", cut, setup), "take_00-01-23-456_00-01-24-120_00-00-00-664.wav");

  struct Label {
    double seconds;
    std::string ms;
  };
  for (const Label& l : std::vector<Label>{{83.4567, "00-01-23-457"},
                                           {1.9996, "00-00-01-999"},
                                           {3725, "01-02-05-000"},
                                           {-2, "00-00-00-000"},
                                           {400000.25, "111-06-40-250"}})
    EXPECT_EQ(cutTimeMs(l.seconds), l.ms) << l.seconds;
  // At 29.97 frames a second the frame field stops at 28; below 1 frame a second it stays 00.
  int highest = 0;
  for (int k = 0; k < 1000; ++k) highest = std::max(highest, std::stoi(cutTimecode(k / 1000.0, 29.97).substr(9)));
  EXPECT_EQ(highest, 28);
  EXPECT_EQ(cutTimecode(10.999, 0.5), "00-00-10-00");
  EXPECT_EQ(cutTimecode(10.999, 25), "00-00-10-24");
}

// A 0.2 s float snippet at full level 0.5 with 10 ms and 50 ms fades: sox counts its frames, and its
// samples, as SciPy reads them, rise from exactly 0 and fall to 1/Fout of the level.
TEST(Slicer, SnippetsHoldTheirFramesWithTheirFades) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  const std::string folder = folderFor("fades");
  const std::string source = recording(folder, "fades.wav", 48000, {{10000, 19599, 0.5f}});
  TLVCutSetup setup = setupOf(-60, 10, 20, 0, 0);
  setup.fadeInMs = 10;
  setup.fadeOutMs = 50;
  setup.bits = 32;
  const std::vector<TLVCutJob> jobs = runSlicer({source}, folder + "/out", setup);
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(jobs[0].err, "");
  ASSERT_EQ(jobs[0].cuts.size(), 1u);
  const TLVCut& cut = jobs[0].cuts[0];
  ASSERT_TRUE(cut.written);
  EXPECT_EQ(cut.file, cutFileName("fades", cut, setup));
  const std::string snippet = folder + "/out/fades/" + cut.file;
  EXPECT_EQ(testenv::commandOutput("soxi -s " + quoted(snippet)), "9600\n");
  EXPECT_EQ(testenv::commandOutput("soxi -e " + quoted(snippet)), "Floating Point PCM\n");
  const std::vector<float> samples = wavSamples(snippet);
  ASSERT_EQ(samples.size(), 9600u);
  const int fadeIn = 480, fadeOut = 2400, n = 9600;
  EXPECT_EQ(samples[0], 0.0f);
  EXPECT_FLOAT_EQ(samples[240], 0.5f * 240 / fadeIn);
  EXPECT_FLOAT_EQ(samples[fadeIn - 1], 0.5f * (fadeIn - 1) / fadeIn);
  EXPECT_EQ(samples[fadeIn], 0.5f);
  EXPECT_EQ(samples[n - fadeOut], 0.5f);
  EXPECT_FLOAT_EQ(samples[n - fadeOut + 1], 0.5f * (fadeOut - 1) / fadeOut);
  EXPECT_FLOAT_EQ(samples[n - 1], 0.5f / fadeOut);

  // A cut shorter than its fades fades over half its length each way (10 frames: 5 and 5).
  setup.fadeInMs = setup.fadeOutMs = 1000;
  TLVCutJob job = jobs[0];
  TLVCut tiny = cut;
  tiny.startFrame = 10000;
  tiny.endFrame = 10009;
  ASSERT_EQ(writeCut(job, tiny, folder, setup), "");
  const std::vector<float> faded = wavSamples(folder + "/" + cutFileName("fades", tiny, setup));
  const std::vector<float> expected = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
  ASSERT_EQ(faded.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_FLOAT_EQ(faded[k], expected[k]) << k;
}

TEST(Slicer, ARunKeepsEveryRecordingInItsPlaceWithItsFailures) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string folder = folderFor("run");
  std::filesystem::create_directories(folder + "/a");
  std::filesystem::create_directories(folder + "/b");
  const std::vector<Span> two = {{4800, 14399, 0.5f}, {48000, 57599, 0.25f}};
  const std::string first = recording(folder + "/a", "take.wav", 96000, two);
  const std::string second = recording(folder + "/b", "take.wav", 96000, {{4800, 14399, 0.5f}});
  const std::string broken = folder + "/broken.wav";
  std::ofstream(broken) << "not audio";
  const std::string dots = recording(folder, "...wav", 96000, {{4800, 14399, 0.5f}});
  const std::string out = folder + "/out";

  std::vector<std::pair<QString, double>> progress;
  const TLVCutSetup setup;
  const std::vector<TLVCutJob> jobs =
      runSlicer({first, broken, second, dots}, out, setup,
                [&progress](const QString& what, double fraction) { progress.emplace_back(what, fraction); });
  ASSERT_EQ(jobs.size(), 4u);
  // The unreadable file keeps its place, with the defaults of a job that never opened.
  EXPECT_EQ(jobs[1].err, text("sl_err_unreadable"));
  EXPECT_EQ(jobs[1].rate, 48000);
  EXPECT_EQ(jobs[1].channels, 2);
  EXPECT_EQ(jobs[1].seconds, 0);
  EXPECT_FALSE(std::filesystem::exists(out + "/broken"));
  // Two recordings of one name: two folders, every snippet present.
  ASSERT_EQ(jobs[0].cuts.size(), 2u);
  ASSERT_EQ(jobs[2].cuts.size(), 1u);
  for (const TLVCut& cut : jobs[0].cuts) EXPECT_TRUE(std::filesystem::exists(out + "/take/" + cut.file)) << cut.file;
  EXPECT_TRUE(std::filesystem::exists(out + "/take-2/" + jobs[2].cuts[0].file));
  // A name of dots only writes inside the chosen folder.
  EXPECT_EQ(jobs[3].name, "take");
  EXPECT_TRUE(std::filesystem::exists(out + "/take-3/" + jobs[3].cuts[0].file));
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + jobs[3].cuts[0].file));

  using P = std::pair<QString, double>;
  const auto scan = [](const char* file) { return talvenLocalizedFormat(QStringLiteral("sl_p_scan"), {QString::fromLatin1(file)}); };
  const auto write = [](int m, int n) { return talvenLocalizedFormat(QStringLiteral("sl_p_write"), {QStringLiteral("take"), m, n}); };
  const std::vector<P> expected = {P{scan("take.wav"), 0},     P{write(1, 2), 0},        P{write(2, 2), 0.125},
                                   P{scan("broken.wav"), 0.25}, P{scan("take.wav"), 0.5}, P{write(1, 1), 0.5},
                                   P{scan("...wav"), 0.75},     P{write(1, 1), 0.75},     P{QString(), 1.0}};
  EXPECT_EQ(progress, expected);

  // A second run into the same folder replaces each snippet of the same name.
  const auto before = std::filesystem::last_write_time(out + "/take/" + jobs[0].cuts[0].file);
  const std::vector<TLVCutJob> again = runSlicer({first}, out, setup);
  ASSERT_EQ(again[0].err, "");
  EXPECT_EQ(again[0].cuts[0].file, jobs[0].cuts[0].file);
  EXPECT_TRUE(again[0].cuts[0].written);
  EXPECT_GE(std::filesystem::last_write_time(out + "/take/" + jobs[0].cuts[0].file), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out + "/take"), {}), 2);
}

TEST(Slicer, FailedSnippetsStayUnwrittenAndTheOthersAreWritten) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string folder = folderFor("failures");
  // A negative pre-roll of 30 ms moves the first (short) region's start past its end.
  TLVCutSetup setup = setupOf(-60, 10, -100, -30, 0);
  const std::string path = recording(folder, "rolls.wav", 48000, {{1000, 1999, 0.5f}, {5000, 8999, 0.5f}});
  const std::vector<TLVCutJob> jobs = runSlicer({path}, folder + "/out", setup);
  ASSERT_EQ(jobs[0].cuts.size(), 2u);
  EXPECT_EQ(jobs[0].cuts[0].endFrame - jobs[0].cuts[0].startFrame, 1999 - 2440);
  EXPECT_EQ(jobs[0].err, text("sl_err_range"));
  EXPECT_FALSE(jobs[0].cuts[0].written);
  EXPECT_EQ(jobs[0].cuts[0].file, "");
  EXPECT_TRUE(jobs[0].cuts[1].written);
  EXPECT_TRUE(std::filesystem::exists(folder + "/out/rolls/" + jobs[0].cuts[1].file));

  // A recording cut short inside a snippet after its scan: that snippet is not written at all.
  const std::string shortened = recording(folder, "short.wav", 48000, {{10000, 29999, 0.5f}});
  const TLVCutJob job = scanRecording(shortened, TLVCutSetup{});
  ASSERT_EQ(job.cuts.size(), 1u);
  std::filesystem::resize_file(shortened, std::filesystem::file_size(shortened) - 4 * 30000);
  EXPECT_EQ(writeCut(job, job.cuts[0], folder, TLVCutSetup{}), text("sl_err_write"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + cutFileName("short", job.cuts[0], TLVCutSetup{})));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3);  // rolls.wav, short.wav, out

  // Settings that are no numbers are refused before anything is read.
  setup.minSilenceMs = std::nan("");
  EXPECT_EQ(scanRecording(path, setup).err, text("sl_err_settings"));
}

}  // namespace slicer_test
