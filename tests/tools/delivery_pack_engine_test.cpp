// The delivery pack's engine on stems written by sox and by the system's own
// float writer: the default versions by vocal stems and length, the stem
// probe with its classification, whole runs (one file per enabled version,
// empty versions, cancel), the mixdown against sox's own mix, the peak
// ceiling, the channel map, the fades, the sample formats, the report, and
// the refusals that keep stems and earlier files whole.
#include "analysis/tool_report.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "python_fixtures.h"
#include "stems/instrument_dictionary.h"
#include "stems/stem_classification.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "tools/delivery/delivery_pack_engine.h"
#include "tools/delivery/delivery_pack_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace delivery_pack_engine_test {

namespace {

// Emptied before each use, because several tests compare the whole folder listing or check that a
// file does not exist, and a file left from an earlier run would falsify both. A second call with
// the same name inside one test would delete what that test has already written.
std::string folderFor(const std::string& test) {
  const std::string folder = testenv::scratchFolder("delivery_pack") + "/" + test;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Expected errors are looked up by key instead of spelled out, so the comparisons hold in
// whichever language is active.
std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A sine of `seconds` at the frequency and level (dBFS), 24-bit, without dither.
std::string sine(const std::string& path, double seconds, int frequency, double levelDB, int rate = 48000,
                 int channels = 1) {
  // The repeatable, undithered synthesis gives the same samples on every run, which the byte
  // comparisons and the null against sox build on. Duration and level are rounded to three and two
  // decimals, so a level of -12 is passed as -12.00dB.
  testenv::commandOutput("sox -D -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 24 " +
                         quoted(path) + " synth " + testenv::fixedText(seconds, 3) + " sine " +
                         std::to_string(frequency) + " vol " + testenv::fixedText(levelDB, 2) + "dB");
  return path;
}

// A float WAV whose channels hold the constant values for `frames` frames.
std::string constant(const std::string& path, int64_t frames, const std::vector<float>& values, double rate = 48000) {
  // One plane per value, so the number of values is the channel count. A constant signal makes
  // every mixed frame plain arithmetic: 0.1 and 0.2 on the same output give 0.3 at any position.
  std::vector<std::vector<float>> planes;
  for (float value : values) planes.emplace_back(size_t(frames), value);
  testenv::writeFloatWav(path, planes, rate);
  return path;
}

TLVDeliveryPackStem stemOf(const std::string& path, bool vocal = false) {
  // No classification is passed, which leaves the probe's vocal flag false. The caller's choice is
  // then set by hand, so these tests do not depend on the classifier or on file names.
  std::vector<TLVDeliveryPackStem> stems = probeDeliveryStems({path}, {});
  stems.front().isVocal = vocal;
  return stems.front();
}

// Name and suffix are the same text on purpose: progress reports carry the name while files carry
// the suffix, so a test can recognise a version such as "_3" in either. Gains, mutes, range and
// fades keep their defaults until a test sets them.
TLVDeliveryPackVersion versionOf(const std::string& suffix, bool enabled = true) {
  TLVDeliveryPackVersion v;
  v.name = suffix;
  v.suffix = suffix;
  v.enabled = enabled;
  return v;
}

// Directory iteration has no defined order, hence the sort. Hidden names are listed too, so a
// leftover temporary file makes a comparison fail even if its name starts with a dot.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that is missing or cannot be opened reads as an empty array. The cancel test relies on
// this: where no older file existed, empty before and empty after means that none was created.
QByteArray bytesOf(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The frames of a WAV file as NumPy reads them, scaled to ±1 for integer files: rows of channel values.
std::vector<double> numpyFrames(const std::string& path, const std::string& selection) {
  // The selection is NumPy index text, "0" for the first frame and "-1" for the last. The reshape
  // gives mono files a channel axis too, so both kinds index alike. SciPy places 24-bit samples in
  // the upper bytes of an int32, which is why 2^31 is full scale for them.
  return toolstest::pythonNumbers(
      "import warnings\n"
      "import numpy as np\n"
      "from scipy.io import wavfile\n"
      "warnings.simplefilter('ignore')\n"
      "rate, x = wavfile.read('" + path + "')\n"
      "x = x.astype(np.float64) / (2.0 ** 31 if x.dtype == np.int32 else 1.0)\n"
      "x = x.reshape(len(x), -1)\n"
      "print(' '.join('%.9g' % v for v in np.ravel(x[" + selection + "])))\n");
}

// One frame as NumPy printed it (nine digits) against the float values.
void expectFrame(const std::vector<double>& printed, const std::vector<float>& expected) {
  // The size is checked first because the loop indexes both lists. The tolerance lies above the
  // printing error, since 0.1f prints as 0.100000001 and is off by about 5e-10, but below the
  // distance between neighbouring floats at the levels used here, about 1.5e-8 near 0.2. A mix
  // that is one float step off therefore fails.
  ASSERT_EQ(printed.size(), expected.size());
  for (size_t j = 0; j < expected.size(); ++j) EXPECT_NEAR(printed[j], double(expected[j]), 1e-8) << "channel " << j;
}

// These stems have no file behind them. They carry only what the default versions are chosen from,
// so any length can be tried without rendering audio. Both lists are read at the same index, so
// the flags must be at least as many as the lengths.
std::vector<TLVDeliveryPackStem> stemsOfSeconds(const std::vector<double>& seconds, const std::vector<bool>& vocal) {
  std::vector<TLVDeliveryPackStem> stems;
  for (size_t i = 0; i < seconds.size(); ++i) {
    TLVDeliveryPackStem stem;
    stem.name = "s" + std::to_string(i);
    stem.seconds = seconds[i];
    stem.frames = int64_t(seconds[i] * 48000);
    stem.isVocal = vocal[i];
    stems.push_back(stem);
  }
  return stems;
}

std::vector<std::string> suffixes(const std::vector<TLVDeliveryPackVersion>& versions) {
  std::vector<std::string> list;
  for (const auto& v : versions) list.push_back(v.suffix);
  return list;
}

// Clears the shared cancel flag however the test ends.
struct CancelFlagGuard {
  // A failed ASSERT returns from the test at once, so a reset at its end could be skipped. The
  // flag is shared by the whole process, and left set it would abort the runs of later tests.
  ~CancelFlagGuard() { jobCancelRequested = false; }
};

}  // namespace

// A short edit is offered only when the longest stem exceeds its length by more than five seconds:
// 35.0 s gives no 30 s edit and 35.5 s does, 65.0 s gives no 60 s edit and 65.5 s does. The
// longest stem counts wherever it stands in the list, and one vocal stem is enough to add the five
// vocal versions between the main mix and the edits.
TEST(DeliveryPackDefaults, VersionsFollowTheVocalStemsAndTheLongestStem) {
  const struct {
    std::vector<double> seconds;
    std::vector<bool> vocal;
    std::vector<std::string> suffixes;
  } cases[] = {
      {{20, 34}, {false, false}, {"_main"}},
      {{20, 35.0}, {false, false}, {"_main"}},
      {{20, 35.5}, {false, false}, {"_main", "_30s"}},
      {{65.5, 3}, {false, false}, {"_main", "_30s", "_60s"}},
      {{65.0, 3}, {false, true}, {"_main", "_inst", "_acap", "_vocup", "_vocdn", "_tv", "_30s"}},
      {{}, {}, {"_main"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.seconds));
    const std::vector<TLVDeliveryPackVersion> versions = defaultDeliveryVersions(stemsOfSeconds(c.seconds, c.vocal));
    EXPECT_EQ(suffixes(versions), c.suffixes);
    // Only the first version starts enabled, so a run with untouched defaults writes one file.
    for (size_t i = 0; i < versions.size(); ++i) EXPECT_EQ(versions[i].enabled, i == 0) << versions[i].suffix;
  }

  // What each default version holds, with a vocal and two other stems.
  const std::vector<TLVDeliveryPackStem> stems = stemsOfSeconds({70, 70, 70}, {true, false, false});
  const std::vector<TLVDeliveryPackVersion> v = defaultDeliveryVersions(stems);
  // At 70 s both edits are present: one main mix, five vocal versions and two edits make eight.
  // The checks below go by position, in the order main, instrumental, a cappella, vocal up, vocal
  // down, TV, 30 s, 60 s.
  ASSERT_EQ(v.size(), 8u);
  const QUuid vocal = stems[0].id;
  EXPECT_EQ(v[0].name, text("dp_v_main"));
  EXPECT_TRUE(v[0].gains.empty() && v[0].muted.empty());
  // Mutes and gains refer to stems by id, not by position. The instrumental mutes the vocal and
  // the a cappella mutes every stem that is not one, while the TV version keeps the vocal in the
  // mix at -6 dB. Gains are in dB and a stem without an entry is left as it is.
  EXPECT_EQ(v[1].muted, std::set<QUuid>{vocal});
  EXPECT_EQ(v[2].muted, (std::set<QUuid>{stems[1].id, stems[2].id}));
  EXPECT_EQ(v[3].gains, (std::map<QUuid, float>{{vocal, 1.5f}}));
  EXPECT_EQ(v[4].gains, (std::map<QUuid, float>{{vocal, -1.5f}}));
  EXPECT_EQ(v[5].gains, (std::map<QUuid, float>{{vocal, -6.0f}}));
  for (size_t i : {6u, 7u}) {
    EXPECT_EQ(v[i].toSec, i == 6 ? 30 : 60);
    EXPECT_EQ(v[i].fadeOutSec, 2);
    EXPECT_EQ(v[i].fromSec, 0);
    EXPECT_EQ(v[i].fadeInSec, 0);
  }
}

TEST(DeliveryPackProbe, StemsGetTheirHeadersAndTheVocalFlagFromTheirClassification) {
  const std::string f = folderFor("probe");
  const std::vector<std::string> paths = {sine(f + "/Song_Vocals.wav", 1, 440, -12, 44100, 2),
                                          sine(f + "/Song_Bass.wav", 2, 55, -12), sine(f + "/Song_Drums.wav", 1, 200, -12),
                                          f + "/Song_Broken.wav"};
  QFile broken(QString::fromStdString(paths[3]));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not audio");
  // QFile buffers its writes, so the file has to be closed before the probe opens it by path.
  broken.close();
  const std::vector<std::string> names = deliveryStemNames(paths);
  EXPECT_EQ(names, (std::vector<std::string>{"Song_Vocals", "Song_Bass", "Song_Drums", "Song_Broken"}));

  LogCapture log;
  // Classifications are matched to paths by position, so the names must be passed in the same
  // order as the files. The broken file keeps its place in both lists, which keeps the entries
  // aligned.
  const std::vector<TLVDeliveryPackStem> stems = probeDeliveryStems(paths, classifyFolder(names, defaultDictionary()));
  ASSERT_EQ(stems.size(), 4u);
  EXPECT_TRUE(stems[0].isVocal);
  EXPECT_FALSE(stems[1].isVocal);
  EXPECT_FALSE(stems[2].isVocal);
  EXPECT_FALSE(stems[1].role.empty());
  // One second at 44,100 Hz differs from the 48,000 Hz and zero frames an unreadable stem falls
  // back to, so these values can only come from the file's header.
  EXPECT_EQ(stems[0].rate, 44100);
  EXPECT_EQ(stems[0].channels, 2);
  EXPECT_EQ(stems[0].frames, 44100);
  EXPECT_EQ(stems[1].seconds, 2.0);
  EXPECT_EQ(stems[1].channels, 1);
  EXPECT_TRUE(stems[0].err.empty());
  // An unreadable file still becomes a stem, with the defaults and its error.
  EXPECT_EQ(stems[3].err, text("dp_err_unreadable"));
  EXPECT_EQ(stems[3].rate, 48000);
  EXPECT_EQ(stems[3].channels, 2);
  EXPECT_EQ(stems[3].frames, 0);
  // Comparing the whole list also proves that the probe logs a single line. The unreadable file is
  // included in the four loaded stems.
  EXPECT_EQ(log.startingWith("Delivery Pack: "),
            std::vector<std::string>{"Delivery Pack: 4 Stems geladen · Vocals erkannt: Song_Vocals"});

  // The flag reads role and descriptor only; a stem without a classification is never vocal.
  TLVStemClass lead;
  // The role is empty and the file used with it is Song_Bass, so the descriptor "Lead Gtr" alone
  // has to raise the flag. Two classifications for three paths leave the last stem without one.
  lead.role = "";
  lead.descriptor = "Lead Gtr";
  TLVStemClass named;
  named.descriptor = "piano";
  const std::vector<TLVDeliveryPackStem> byClass =
      probeDeliveryStems({paths[1], paths[2], paths[0]}, {lead, named});
  EXPECT_TRUE(byClass[0].isVocal);
  EXPECT_FALSE(byClass[1].isVocal);
  EXPECT_FALSE(byClass[2].isVocal);  // "Song_Vocals", but no classification
}

TEST(DeliveryPackNames, BaseNamesAndSuffixesStayInTheFolderAndVisible) {
  const struct {
    const char *base, *suffix, *file;
  } cases[] = {{"Song", "_main", "Song_main.wav"}, {"a/b", "_x", "ab_x.wav"},   {"../evil", "_x", "evil_x.wav"},
               {".hidden", "_m", "hidden_m.wav"},  {"Song", "/../x", "Songx.wav"}, {"", "_tv", "_tv.wav"},
               {"My Song", "", "My Song.wav"}};
  // Base and suffix are cleaned separately before they are joined. Slashes go, and so do the dots
  // left at the start of either part: "../evil" becomes "evil" and the suffix "/../x" becomes "x",
  // giving "Songx.wav". Spaces inside a name stay, and an empty base leaves the suffix as the
  // whole name.
  for (const auto& c : cases) EXPECT_EQ(deliveryFileName(c.base, c.suffix), c.file) << c.base << " " << c.suffix;
}

TEST(DeliveryPackRun, TheDefaultsWriteOnlyTheMainFileAndAnEmptyVersionLetsTheNextOneRender) {
  const std::string f = folderFor("run");
  const std::string out = f + "/out";
  std::filesystem::create_directories(out);
  const std::vector<TLVDeliveryPackStem> stems = {stemOf(sine(f + "/vocal.wav", 1, 440, -20), true),
                                                  stemOf(sine(f + "/bass.wav", 1, 55, -20))};
  std::vector<std::pair<std::string, double>> reports;
  const ToolProgress progress = [&](const QString& name, double fraction) {
    reports.emplace_back(name.toStdString(), fraction);
  };
  LogCapture log;
  std::vector<TLVDeliveryPackResult> results =
      runDeliveryPack(stems, defaultDeliveryVersions(stems), out, "Song", 24, progress, -1.0f);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok) << results[0].err;
  EXPECT_EQ(results[0].file, "Song_main.wav");
  EXPECT_EQ(results[0].url, out + "/Song_main.wav");
  EXPECT_EQ(filesIn(out), std::vector<std::string>{"Song_main.wav"});
  // A version is reported as it starts, with the share of versions already done, so the only one
  // reports 0. The closing report has an empty name and the fraction 1.
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, double>>{{text("dp_v_main"), 0.0}, {"", 1.0}}));
  EXPECT_EQ(log.startingWith("Delivery Pack: 1 von 1 Versionen geschrieben nach out").size(), 1u);
  EXPECT_EQ(log.startingWith("Delivery Pack: Song_main.wav · 1.0 s · Peak ").size(), 1u);

  // All stems muted: the empty error, and the version after it still renders.
  TLVDeliveryPackVersion silent = versionOf("_none");
  silent.muted = {stems[0].id, stems[1].id};
  TLVDeliveryPackVersion gainOff = versionOf("_off");
  // Gains this low count as switched off, so both stems drop out as if muted and the version ends
  // in the same empty error. Without that rule it would write a file of practically pure silence.
  gainOff.gains = {{stems[0].id, -998.0f}, {stems[1].id, -1000.0f}};
  results = runDeliveryPack(stems, {silent, gainOff, versionOf("_after")}, out, "Song", 16, {}, -1.0f);
  ASSERT_EQ(results.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_FALSE(results[size_t(i)].ok);
    EXPECT_EQ(results[size_t(i)].err, text("dp_err_empty"));
    // A version that rendered nothing reports the floor of -144 dB as its peak.
    EXPECT_EQ(results[size_t(i)].peakDB, -144);
  }
  EXPECT_TRUE(results[2].ok) << results[2].err;
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out + "/Song_none.wav")));

  // Nothing enabled: nothing reported, nothing logged.
  reports.clear();
  // The first capture already holds the lines of the runs above, so a new one is needed to show
  // that this run logs nothing.
  LogCapture quiet;
  EXPECT_TRUE(runDeliveryPack(stems, {versionOf("_x", false)}, out, "Song", 24, progress, -1.0f).empty());
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(quiet.startingWith("Delivery Pack: ").empty());
}

TEST(DeliveryPackRun, ACancelDuringTheThirdOfFiveVersionsLeavesTwoFilesAndThreeResults) {
  const CancelFlagGuard guard;
  const std::string f = folderFor("cancel");
  const std::vector<TLVDeliveryPackStem> stems = {stemOf(sine(f + "/a.wav", 2, 440, -20))};
  std::vector<TLVDeliveryPackVersion> versions;
  for (const char* s : {"_1", "_2", "_3", "_4", "_5"}) versions.push_back(versionOf(s));
  const ToolProgress progress = [](const QString& name, double) {
    // The name arrives when a version starts, so the flag is set after two files are complete and
    // before the third can be finished.
    if (name == "_3") jobCancelRequested = true;  // the job bar's cancel, while the third renders
  };
  // The second time an older file of the third version's name is there: only what the run made may go.
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older);
    const std::string out = f + (older ? "/older" : "/out");
    std::filesystem::create_directories(out);
    if (older) constant(out + "/Song_3.wav", 10, {0.5f});
    const QByteArray olderBytes = bytesOf(out + "/Song_3.wav");
    // The first pass leaves the flag set, and without this reset the second would be cancelled
    // from its start.
    jobCancelRequested = false;
    const std::vector<TLVDeliveryPackResult> results =
        runDeliveryPack(stems, versions, out, "Song", 24, progress, -1.0f);
    // The version that was cancelled still returns a result with the abort error, while the fourth
    // and fifth return none. Three results for five versions is therefore the expected count.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].ok && results[1].ok);
    EXPECT_FALSE(results[2].ok);
    EXPECT_EQ(results[2].err, text("job_aborted"));
    std::vector<std::string> expected = {"Song_1.wav", "Song_2.wav"};
    if (older) expected.push_back("Song_3.wav");
    // An older Song_3.wav has to survive with its bytes unchanged, which means the cancelled
    // render must not touch the target before it is complete, nor delete it while cleaning up.
    EXPECT_EQ(filesIn(out), expected);
    EXPECT_EQ(bytesOf(out + "/Song_3.wav"), olderBytes);
  }
}

TEST(DeliveryPackMix, TheMainAndVocalUpMixesNullAgainstSoxAndTheCeilingHolds) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string f = folderFor("null");
  const std::string out = f + "/out";
  std::filesystem::create_directories(out);
  // The drums are half a second shorter than the other two, so the mix has to run to the longest
  // stem and treat the missing end as silence. The shape comparison below fails if it stops early.
  const std::vector<std::string> paths = {sine(f + "/vocal.wav", 3, 440, -14), sine(f + "/bass.wav", 3, 55, -12),
                                          sine(f + "/drums.wav", 2.5, 3000, -16)};
  std::vector<TLVDeliveryPackStem> stems = probeDeliveryStems(paths, {});
  // The flag must be set before the defaults are built, since index 3 is the vocal up version only
  // when a vocal stem exists.
  stems[0].isVocal = true;
  std::vector<TLVDeliveryPackVersion> versions = defaultDeliveryVersions(stems);
  versions[3].enabled = true;  // vocal up
  const std::vector<TLVDeliveryPackResult> results = runDeliveryPack(stems, versions, out, "Song", 24, {}, -1.0f);
  ASSERT_EQ(results.size(), 2u);
  ASSERT_TRUE(results[0].ok && results[1].ok);
  // Even if all peaks coincide, the levels add up to 0.20 + 0.25 + 0.16 = 0.61, about -4.3 dBFS.
  // The vocal up mix reaches at most about -3.8 dBFS, so no ceiling gain disturbs the comparison
  // with sox.
  EXPECT_EQ(results[0].gainApplied, 0);  // three quiet sines stay below the ceiling

  const struct {
    const char* file;
    float vocalDB;
  } mixes[] = {{"/Song_main.wav", 0}, {"/Song_vocup.wav", 1.5f}};
  for (const auto& mix : mixes) {
    SCOPED_TRACE(mix.file);
    // Cutting the five characters "/Song" leaves "_main.wav", so the reference becomes
    // sox_main.wav beside the stems and stays out of the output folder.
    const std::string reference = f + "/sox" + std::string(mix.file).substr(5);
    // The gain as the float the engine multiplies by, written with a point whatever the locale.
    const std::string vocalGain = testenv::fixedText(double(std::pow(10.0f, mix.vocalDB / 20.0f)), 9);
    // Every input gets an explicit volume, because sox otherwise scales each one by 1/n when
    // mixing to prevent clipping, here to a third. Dither is off so that rounding is the only
    // difference left.
    testenv::commandOutput("LC_ALL=C sox -D -m -v " + vocalGain + " " + quoted(paths[0]) + " -v 1 " +
                           quoted(paths[1]) + " -v 1 " + quoted(paths[2]) + " -b 24 " + quoted(reference));
    // The largest difference in 24-bit steps.
    const std::vector<double> diff = toolstest::pythonNumbers(
        "import numpy as np\nfrom scipy.io import wavfile\n"
        "a = wavfile.read('" + out + mix.file + "')[1].astype(np.int64) >> 8\n"
        "b = wavfile.read('" + reference + "')[1].astype(np.int64) >> 8\n"
        "print(int(a.shape == b.shape), int(np.max(np.abs(a - b))), int(np.max(np.abs(b))))\n");
    ASSERT_EQ(diff.size(), 3u);
    EXPECT_EQ(diff[0], 1) << "the shapes differ";
    // One 24-bit step is allowed, since the two programs may round the same sum to neighbouring
    // integers.
    EXPECT_LE(diff[1], 1);
    EXPECT_GT(diff[2], 100000);  // the mix is no silence
  }

  // Loud stems: the peak is held at -1 dBFS, as sox measures it.
  const std::vector<TLVDeliveryPackStem> loud = {stemOf(sine(f + "/loud1.wav", 1, 440, -2)),
                                                 stemOf(sine(f + "/loud2.wav", 1, 440, -3))};
  // Both tones have the same frequency and start in phase, so their peaks add: 0.794 + 0.708 =
  // 1.502, about +3.5 dBFS. Holding that at -1 dBFS takes a gain of about -4.5 dB.
  const std::vector<TLVDeliveryPackResult> held =
      runDeliveryPack(loud, {versionOf("_loud")}, out, "Song", 24, {}, -1.0f);
  ASSERT_TRUE(held[0].ok) << held[0].err;
  EXPECT_GT(held[0].peakDB, 0);
  EXPECT_LT(held[0].gainApplied, 0);
  EXPECT_NEAR(held[0].truePeakDB, -1.0f, 1e-4);
  const std::string stats = testenv::commandOutput("LC_ALL=C sox " + quoted(out + "/Song_loud.wav") + " -n stats 2>&1 | cat");
  const size_t at = stats.find("Pk lev dB");
  ASSERT_NE(at, std::string::npos) << stats;
  // The label is nine characters long, so the text read starts right behind it and its first
  // number is the overall peak.
  EXPECT_LE(testenv::numberIn(stats.substr(at + 9, 20)), -1.00) << stats.substr(at, 40);
}

TEST(DeliveryPackMix, TheCeilingGainFollowsThePeakAndTheReportReadsItBack) {
  const std::string f = folderFor("ceiling");
  const std::string out = f + "/out";
  std::filesystem::create_directories(out);
  // The ceiling gain only ever lowers. A peak of +2 dB needs -3 dB to reach -1, a peak of -3 dB is
  // not raised to the ceiling, and one exactly at -1 is left alone. The +2 dB stem is possible
  // because a float WAV holds samples beyond 1.0.
  const struct {
    float peakDB, gain, truePeak;
  } cases[] = {{2.0f, -3.0f, -1.0f}, {-3.0f, 0.0f, -3.0f}, {-1.0f, 0.0f, -1.0f}};
  std::vector<TLVDeliveryPackResult> results;
  std::vector<TLVDeliveryPackStem> stems;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peakDB);
    const std::string name = "peak" + testenv::fixedText(c.peakDB, 1);
    const TLVDeliveryPackStem stem = stemOf(constant(f + "/" + name + ".wav", 4800, {std::pow(10.0f, c.peakDB / 20.0f)}));
    stems.push_back(stem);
    const TLVDeliveryPackResult r = writeDeliveryVersion({stem}, versionOf("_x"), out + "/" + name + ".wav", 24, -1.0f);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_NEAR(r.peakDB, c.peakDB, 1e-4);
    EXPECT_NEAR(r.gainApplied, c.gain, 1e-4);
    EXPECT_NEAR(r.truePeakDB, c.truePeak, 1e-4);
    EXPECT_DOUBLE_EQ(r.seconds, 0.1);
    results.push_back(r);
  }

  const std::string path = out + "/talven_delivery.json";
  ASSERT_TRUE(writeToolReport(deliveryPackReport(results, stems, "Song"), QString::fromStdString(path)));
  const std::string summary = testenv::commandOutput(
      "jq -c '[.tool, .base_name, .stem_count, (.stems[0] | keys), (.files[0] | keys), .files[0].gain_applied, "
      ".files[0].peak_db, .files[1].gain_applied, .files[0].seconds, .files[0].ok, .files[0].error, "
      "(.created | test(\"^[0-9-]+T[0-9:]+Z$\"))]' " +
      quoted(path));
  // This compares text, so the report has to give the levels as plain -3 and 2; a value such as
  // 2.0000002 would pass the tolerances above but fail here. The keys filter sorts names itself,
  // so these lists prove which keys exist but not their order in the file.
  EXPECT_EQ(summary,
            "[\"TALVEN Studio · Delivery Pack\",\"Song\",3,[\"name\",\"role\",\"vocal\"],"
            "[\"error\",\"file\",\"gain_applied\",\"ok\",\"peak_db\",\"seconds\",\"version\"],-3,2,0,0.1,true,\"\",true]\n");
  // Keys sorted at every level, as jq sorts them.
  EXPECT_EQ(testenv::commandOutput("jq -S . " + quoted(path)), testenv::commandOutput("jq . " + quoted(path)));
}

TEST(DeliveryPackMix, ChannelsMapMonoToEveryOutputAndRepeatTheLastChannel) {
  const std::string f = folderFor("channels");
  const std::string out = f + "/out";
  std::filesystem::create_directories(out);
  const TLVDeliveryPackStem mono = stemOf(constant(f + "/mono.wav", 4800, {0.1f}));
  const TLVDeliveryPackStem stereo = stemOf(constant(f + "/stereo.wav", 4800, {0.2f, -0.3f}));
  // The six channels are silent, so the stem only widens the output and adds nothing to the values
  // checked. It ends at frame 2,400 of 4,800.
  const TLVDeliveryPackStem six = stemOf(constant(f + "/six.wav", 2400, {0, 0, 0, 0, 0, 0}));

  ASSERT_TRUE(writeDeliveryVersion({mono, stereo}, versionOf("_a"), out + "/two.wav", 32, -1.0f).ok);
  // With 32-bit output no integer rounding lies between the float sums and the file. The mono
  // value appears in both channels at full level, with no reduction for being spread.
  expectFrame(numpyFrames(out + "/two.wav", "0"), {0.1f + 0.2f, 0.1f - 0.3f});

  // The stereo stem in a six-channel output: its second channel feeds outputs 2 to 6; it outlasts the six-channel stem.
  const TLVDeliveryPackResult r = writeDeliveryVersion({six, stereo}, versionOf("_b"), out + "/six.wav", 32, -1.0f);
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_DOUBLE_EQ(r.seconds, 0.1);
  expectFrame(numpyFrames(out + "/six.wav", "-1"), {0.2f, -0.3f, -0.3f, -0.3f, -0.3f, -0.3f});
}

TEST(DeliveryPackMix, TheShortEditLastsThirtySecondsAndFadesLinearlyOverItsLastTwo) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  const std::string f = folderFor("edit");
  const std::string out = f + "/out";
  std::filesystem::create_directories(out);
  // Forty seconds is long enough for the 30 s edit and too short for the 60 s one, so the edit is
  // the last default version.
  const std::vector<TLVDeliveryPackStem> stems = {stemOf(constant(f + "/bed.wav", 40 * 48000, {0.25f}))};
  std::vector<TLVDeliveryPackVersion> versions = defaultDeliveryVersions(stems);
  ASSERT_EQ(versions.back().suffix, "_30s");
  // Disabled versions leave no entry in the results, so with the main mix off the edit is the
  // first result.
  versions.front().enabled = false;
  versions.back().enabled = true;
  const std::vector<TLVDeliveryPackResult> results = runDeliveryPack(stems, versions, out, "Song", 32, {}, -1.0f);
  ASSERT_TRUE(results[0].ok) << results[0].err;
  EXPECT_DOUBLE_EQ(results[0].seconds, 30.0);
  const std::string file = out + "/Song_30s.wav";
  EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries stream=duration -of csv=p=0 " + quoted(file)),
            "30.000000\n");
  // Frame p of the last 96,000 holds 0.25 · (1,440,000 − p) / 96,000; before them 0.25.
  const std::vector<double> deviation = toolstest::pythonNumbers(
      "import numpy as np\nfrom scipy.io import wavfile\n"
      "x = wavfile.read('" + file + "')[1].astype(np.float64)\n"
      "n = len(x); p = np.arange(n - 96000, n)\n"
      "ramp = 0.25 * (n - p) / 96000.0\n"
      "print(n, np.max(np.abs(x[n - 96000:] - ramp)), np.max(np.abs(x[:n - 96000] - 0.25)), x[-1])\n");
  ASSERT_EQ(deviation.size(), 4u);
  EXPECT_EQ(deviation[0], 30 * 48000);
  EXPECT_LT(deviation[1], 1e-6);
  // Exact equality is possible because 0.25 is representable as a float, stays below the ceiling
  // and is written as float, so nothing may alter it before the fade begins.
  EXPECT_EQ(deviation[2], 0);
  EXPECT_GT(deviation[3], 0);  // the last frame is 1/96,000 of the level, not yet silence
}

TEST(DeliveryPackMix, SixteenAndTwentyFourBitsWriteIntegersAndThirtyTwoFloats) {
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  const std::string f = folderFor("formats");
  const TLVDeliveryPackStem stem = stemOf(sine(f + "/a.wav", 0.5, 440, -10));
  const struct {
    int bits;
    const char* encoding;
  } cases[] = {{16, "Signed Integer PCM"}, {24, "Signed Integer PCM"}, {32, "Floating Point PCM"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    const std::string path = f + "/out" + std::to_string(c.bits) + ".wav";
    ASSERT_TRUE(writeDeliveryVersion({stem}, versionOf("_x"), path, c.bits, -1.0f).ok);
    EXPECT_EQ(testenv::commandOutput("soxi -b " + quoted(path)), std::to_string(c.bits) + "\n");
    EXPECT_EQ(testenv::commandOutput("soxi -e " + quoted(path)), std::string(c.encoding) + "\n");
  }
  // Any other bit depth is refused instead of rounded to a supported one, with the same error key
  // as stems of different rates.
  const TLVDeliveryPackResult odd = writeDeliveryVersion({stem}, versionOf("_x"), f + "/odd.wav", 20, -1.0f);
  EXPECT_EQ(odd.err, text("dp_err_format"));
}

TEST(DeliveryPackMends, NoVersionReplacesAStemOrAnEarlierFileOfItsRun) {
  const std::string f = folderFor("samefile");
  // Base "Song" beside the stem Song_main.wav: the main version would write onto the stem.
  const std::string stemPath = sine(f + "/Song_main.wav", 1, 440, -20);
  const std::vector<TLVDeliveryPackStem> stems = {stemOf(stemPath), stemOf(sine(f + "/Song_bass.wav", 1, 55, -20))};
  const QByteArray before = bytesOf(stemPath);
  std::vector<TLVDeliveryPackResult> results =
      runDeliveryPack(stems, defaultDeliveryVersions(stems), f, "Song", 24, {}, -1.0f);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_EQ(results[0].err, text("dp_err_samefile"));
  EXPECT_EQ(bytesOf(stemPath), before);
  // Through a link to the stem as well.
  std::filesystem::create_symlink(stemPath, f + "/Link_main.wav");
  // The target Link_main.wav has a name unlike any stem's, so comparing paths as text would miss
  // it. The check has to recognise the file the link leads to.
  results = runDeliveryPack(stems, {versionOf("_main")}, f, "Link", 24, {}, -1.0f);
  EXPECT_EQ(results[0].err, text("dp_err_samefile"));
  EXPECT_EQ(bytesOf(stemPath), before);

  // Two versions with one suffix: the second is refused and the first file stays as written.
  const std::string out = f + "/out";
  std::filesystem::create_directories(out);
  TLVDeliveryPackVersion quiet = versionOf("_mix");
  // The second version has to sound different, or replacing the first file with it would leave the
  // same bytes and go unnoticed.
  quiet.gains = {{stems[0].id, -20.0f}};
  results = runDeliveryPack(stems, {versionOf("_mix"), quiet}, out, "Song", 24, {}, -1.0f);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].ok) << results[0].err;
  EXPECT_FALSE(results[1].ok);
  EXPECT_EQ(results[1].err, text("dp_err_samefile"));
  // The refused version still names the file it would have written, so the result can be matched
  // to the collision.
  EXPECT_EQ(results[1].file, "Song_mix.wav");
  std::filesystem::create_directories(f + "/again");
  const std::vector<TLVDeliveryPackResult> alone =
      runDeliveryPack(stems, {versionOf("_mix")}, f + "/again", "Song", 24, {}, -1.0f);
  ASSERT_TRUE(alone[0].ok);
  // The same stems and settings give the same bytes, so a render made alone in another folder
  // shows what the first file must still contain.
  EXPECT_EQ(bytesOf(out + "/Song_mix.wav"), bytesOf(f + "/again/Song_mix.wav"));
}

TEST(DeliveryPackMends, StemsOfDifferentRatesAndEmptyRangesAreRefused) {
  const std::string f = folderFor("rates");
  const TLVDeliveryPackStem a = stemOf(sine(f + "/a44.wav", 1, 440, -20, 44100));
  const TLVDeliveryPackStem b = stemOf(sine(f + "/b48.wav", 1, 440, -20, 48000));
  EXPECT_EQ(writeDeliveryVersion({a, b}, versionOf("_x"), f + "/mixed.wav", 24, -1.0f).err, text("dp_err_format"));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f + "/mixed.wav")));
  // Muting the other rate leaves one rate: fine.
  TLVDeliveryPackVersion one = versionOf("_x");
  one.muted = {a.id};
  // Only stems that are heard have to agree on the rate, so the check must leave out muted ones.
  EXPECT_TRUE(writeDeliveryVersion({a, b}, one, f + "/one.wav", 24, -1.0f).ok);

  TLVDeliveryPackVersion late = versionOf("_late");
  // The stem lasts exactly one second, so a start at 1.0 leaves no frame to write. The range error
  // covers this as well as an end that lies before the start.
  late.fromSec = 1.0;
  EXPECT_EQ(writeDeliveryVersion({b}, late, f + "/late.wav", 24, -1.0f).err, text("dp_err_range"));
  TLVDeliveryPackVersion backwards = versionOf("_back");
  backwards.fromSec = 0.5;
  backwards.toSec = 0.25;
  EXPECT_EQ(writeDeliveryVersion({b}, backwards, f + "/back.wav", 24, -1.0f).err, text("dp_err_range"));
}

TEST(DeliveryPackMends, AFileTheTrashRefusesStaysWholeAndTheVersionFails) {
  const std::string f = folderFor("trash");
  const TLVDeliveryPackStem stem = stemOf(sine(f + "/a.wav", 1, 440, -20));
  const std::string target = f + "/out/Song_main.wav";
  constant(target, 10, {0.5f});
  const QByteArray older = bytesOf(target);
  // The last argument is the step that moves an existing target to the trash, and returning false
  // plays a refusal. The new render may take the target's place only after that step succeeds, so
  // here it has to be discarded.
  const TLVDeliveryPackResult r = writeDeliveryVersion({stem}, versionOf("_main"), target, 24, -1.0f,
                                                       [](const QString&) { return false; });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err, text("dp_err_write"));
  EXPECT_EQ(bytesOf(target), older);
  EXPECT_EQ(filesIn(f + "/out"), std::vector<std::string>{"Song_main.wav"});  // no temporary file left
}

}  // namespace delivery_pack_engine_test
