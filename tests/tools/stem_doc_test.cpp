// The stem doctor engine: a file measured against libebur128 and sox; the
// per-file and set checks at their boundaries; a set of twins (late, early,
// inverted, a copy, a silent stem) placed against its reference; the early stem
// whose window would start before the stem; aligned copies judged by sox,
// ffmpeg and their first bytes; copies that must not replace or leave files;
// the report as jq reads it.
#include "tools/delivery/stem_doc.h"
#include "tools/delivery/stem_doc_aligned.h"
#include "tools/delivery/stem_doc_findings.h"
#include "tools/delivery/stem_doc_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>

#include "analysis/tool_report.h"
#include "core/localized_text.h"
#include "platform/audio_file.h"
#include "python_fixtures.h"
#include "stem_doc_fixtures.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "support/test_signals.h"

namespace stem_doc_test {

using namespace testsignals;
using namespace stemdoctest;

namespace {

std::string folder() { return testenv::scratchFolder("stem_doc"); }
std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// The qualified call is needed: an unqualified name would find this wrapper first, and its
// parameters do not take the folder.
std::string soxFile(const std::string& name, const Channels& planes, const std::string& options, double rate = kRate) {
  return stemdoctest::soxFile(folder(), name, planes, options, rate);
}

// Folds each finding into severity:code@file and keeps their order, so one vector comparison
// checks content and sequence together. A finding about the whole set has an empty file and loses
// the "@" part, as in "fail:length_mismatch".
std::vector<std::string> codesOf(const std::vector<TLVDocFinding>& findings) {
  std::vector<std::string> codes;
  for (const TLVDocFinding& f : findings) codes.push_back(f.severity + ":" + f.code + (f.file.empty() ? "" : "@" + f.file));
  return codes;
}

// Lets sox decode to the null output and picks one line of its stats, which sox prints on stderr,
// hence the 2>&1. The label is cut off before the number is read. It has to match the start of a
// printed line: with no match the line is empty and substr throws.
double soxStat(const std::string& arguments, const std::string& label) {
  const std::string line = testenv::commandOutput("sox " + arguments + " -n stats 2>&1 | grep '^" + label + "'");
  return testenv::numberIn(line.substr(label.size()));
}

// Gives the container's four-byte magic. A file that cannot be opened yields an empty string,
// which equals none of the expected magics, so the comparison fails instead of passing unnoticed.
std::string firstBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.read(4).toStdString() : std::string();
}

TEST(StemDocAnalysis, MeasuresAFileAsLibebur128AndSoxDo) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  // The language is pinned because the error is compared as text below. The log lines stay German
  // under it, as the expected line shows.
  testenv::BundleLanguage language(QStringLiteral("en"));
  const Channels planes = music(6, 11);
  const std::string path = soxFile("measured.wav", planes, "-b 24");
  // Set up before the first analysis and kept through the second, so the one comparison further
  // down covers the log lines of both files.
  LogCapture log(TALVENLogLevel::info);
  const TLVDocFile doc = stemDocAnalyzeFile(path);
  EXPECT_EQ(doc.err, "");
  Ebur128Meter judge(2, kRate, {1, 1}, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  // The judge gets the generated float samples and not the file, so the analysis is held against
  // the signal itself, and the path through sox and 24 bit has to fit into the tolerances.
  const std::vector<float> frames = interleave(planes);
  judge.addInterleaved(frames.data(), planes[0].size());
  EXPECT_NEAR(doc.lufs, judge.integrated(), 0.1);
  EXPECT_NEAR(doc.truePeakDB, judge.truePeakDB(), 0.3);
  // Here sox reads the same file. It prints levels with two decimals, so 0.01 dB is as close as
  // this comparison can get.
  EXPECT_NEAR(doc.peakDB, soxStat(shellQuoted(path), "Pk lev dB"), 0.01);

  // A file that is no audio keeps every default and writes no line.
  const std::string notes = folder() + "/notes.wav";
  testenv::commandOutput("printf 'just text' > " + shellQuoted(notes));
  const TLVDocFile unreadable = stemDocAnalyzeFile(notes);
  // An exact match of the whole list: a second line, written for the unreadable file, would fail
  // here too.
  EXPECT_EQ(log.startingWith("Stem Doc: "),
            std::vector<std::string>{"Stem Doc: measured.wav · 48000 Hz · 24 Bit · 2 Kanaele · 6.0 s"});
  EXPECT_EQ(unreadable.err, text("sd_err_unreadable"));
  EXPECT_EQ(unreadable.name, "notes.wav");
  EXPECT_EQ(std::make_tuple(unreadable.rate, unreadable.bits, unreadable.channels, unreadable.frames, unreadable.seconds),
            std::make_tuple(0.0, 0, 0, int64_t(0), 0.0));
  // The level defaults are floors and not 0, since 0 dB would read as a full-scale peak. Only the
  // DC value, which is linear, starts at 0.
  EXPECT_EQ(std::make_tuple(unreadable.peakDB, unreadable.truePeakDB, unreadable.lufs, unreadable.dcMax),
            std::make_tuple(-144.0f, -144.0f, -70.0f, 0.0f));
  EXPECT_FALSE(unreadable.isFloat || unreadable.isRF64 || unreadable.hasADM || unreadable.silent ||
               unreadable.dualMono || unreadable.polarityFlip || unreadable.isReference);
  EXPECT_EQ(unreadable.clipRuns + unreadable.usedBits + unreadable.offsetSamples, 0);
  EXPECT_TRUE(unreadable.env.empty() && unreadable.audioHash.empty());
  // Its rate of 0 and bit depth of 0 would also miss the expected 48000 and 24, yet the read error
  // is the one finding.
  EXPECT_EQ(stemDocFileFindings(unreadable, 24, 48000).size(), 1u);
}

// A clean 24-bit, 48 kHz stereo stem that each case spoils in one way.
TLVDocFile cleanRecord() {
  TLVDocFile f;
  f.name = "stem.wav";
  f.rate = 48000;
  f.bits = 24;
  // Equal to bits, so the padding check stays quiet. A case that lowers only this value makes the
  // file count as padded.
  f.usedBits = 24;
  f.channels = 2;
  f.seconds = 10;
  // Below the -1 dBTP limit. The silences, the DC value and the clip runs keep their defaults,
  // which have to pass as clean as well.
  f.truePeakDB = -3;
  return f;
}

TEST(StemDocFindings, FileChecksFireInOrderPastTheirLimits) {
  testenv::BundleLanguage language(QStringLiteral("en"));
  using Spoil = std::function<void(TLVDocFile&)>;
  struct Case {
    const char* what;
    Spoil spoil;
    // An expectation of 0 switches the comparison off, for the bits here and for the rate below:
    // 44.1 kHz with no expected rate comes out clean.
    int expectBits;
    double expectRate;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"clean against 24 bit and 48 kHz", [](TLVDocFile&) {}, 24, 48000, {"ok:clean@stem.wav"}},
      {"44.1 kHz against 48 kHz", [](TLVDocFile& f) { f.rate = 44100; }, 24, 48000,
       {"fail:rate_mismatch@stem.wav"}},
      {"44.1 kHz, no rate expected", [](TLVDocFile& f) { f.rate = 44100; }, 24, 0, {"ok:clean@stem.wav"}},
      {"rate 0.5 Hz off", [](TLVDocFile& f) { f.rate = 48000.5; }, 24, 48000, {"ok:clean@stem.wav"}},
      {"16 bit against 24", [](TLVDocFile& f) { f.bits = f.usedBits = 16; }, 24, 48000,
       {"warn:bits_mismatch@stem.wav"}},
      {"float against 24, on the 16-bit grid",
       [](TLVDocFile& f) {
         // Float is exempt from both bit checks: 32 against 24 is no mismatch, and 16 used bits
         // out of 32 are no padding. The same numbers without this flag raise both warnings in the
         // case with everything at once.
         f.isFloat = true;
         f.bits = 32;
         f.usedBits = 16;
       },
       24, 48000, {"ok:clean@stem.wav"}},
      {"24 bit holding 16", [](TLVDocFile& f) { f.usedBits = 16; }, 0, 0, {"warn:bit_padded@stem.wav"}},
      {"DC at the limit", [](TLVDocFile& f) { f.dcMax = 0.002f; }, 24, 48000, {"ok:clean@stem.wav"}},
      {"lead and tail of 2 s", [](TLVDocFile& f) { f.leadSilence = f.tailSilence = 2.0; }, 24, 48000,
       {"ok:clean@stem.wav"}},
      {"true peak at -1 dBTP", [](TLVDocFile& f) { f.truePeakDB = -1; }, 24, 48000, {"ok:clean@stem.wav"}},
      {"everything at once",
       [](TLVDocFile& f) {
         // Each limit is passed by a hair, 0.0021 over 0.002, 2.01 s over 2 s and -0.99 over -1
         // dBTP, while the cases before sit on the limit and stay clean. Silence does not suppress
         // the other checks, and the failures come before the warnings.
         f.silent = true;
         f.rate = 44100;
         f.clipRuns = 3;
         f.bits = 32;
         f.usedBits = 16;
         f.dualMono = true;
         f.dcMax = 0.0021f;
         f.leadSilence = 2.01;
         f.tailSilence = 2.01;
         f.truePeakDB = -0.99f;
         f.isRF64 = true;
       },
       24, 48000,
       {"fail:silent@stem.wav", "fail:rate_mismatch@stem.wav", "fail:clipping@stem.wav",
        "warn:bits_mismatch@stem.wav", "warn:bit_padded@stem.wav", "warn:dual_mono@stem.wav",
        "warn:dc_offset@stem.wav", "warn:lead_silence@stem.wav", "warn:tail_silence@stem.wav",
        "warn:true_peak@stem.wav", "warn:rf64@stem.wav"}},
      {"unreadable, whatever else it says",
       [](TLVDocFile& f) {
         // A read error ends the checks for that file, so the silent flag set next to it must not
         // add a second finding.
         f.err = "The disk is gone.";
         f.silent = true;
       },
       24, 48000, {"fail:read_error@stem.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLVDocFile f = cleanRecord();
    c.spoil(f);
    // The list is compared whole, so a finding too many, one missing or two swapped each fail the
    // case.
    EXPECT_EQ(codesOf(stemDocFileFindings(f, c.expectBits, c.expectRate)), c.codes);
  }

  TLVDocFile f = cleanRecord();
  f.rate = 44100;
  f.clipRuns = 2;
  // Shown in decibels: 20 * log10(0.01) is -40.0, the figure in the expected text.
  f.dcMax = 0.01f;
  f.leadSilence = 2.5;
  f.truePeakDB = -0.25f;
  f.err.clear();
  std::vector<std::string> texts;
  for (const TLVDocFinding& finding : stemDocFileFindings(f, 16, 48000)) texts.push_back(finding.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Sample rate 44100 Hz, expected 48000 Hz.",
                                             "Clipping: 2 runs of 3 or more full-scale samples.",
                                             "24 bit, expected 16 bit.", "DC offset at -40.0 dB.",
                                             "2.50 s of silence at the start.", "True peak -0.25 dBTP, above -1.0 dBTP."}));
  f.err = "The disk is gone.";
  // The finding carries the file's own error text unchanged, and it comes first although the other
  // faults are still set on the record.
  EXPECT_EQ(stemDocFileFindings(f, 16, 48000).front().text, "The disk is gone.");
}

TEST(StemDocFindings, SetChecksTakeTheReadableFilesOnly) {
  testenv::BundleLanguage language(QStringLiteral("en"));
  const auto record = [](const char* name, double seconds, std::function<void(TLVDocFile&)> change = {}) {
    TLVDocFile f = cleanRecord();
    f.name = name;
    f.seconds = seconds;
    // A hash made from the name keeps the records distinct, so no case trips the duplicate check
    // by accident. The block on copies below sets equal hashes on purpose.
    f.audioHash = std::string(name) + "-hash";
    if (change) change(f);
    return f;
  };
  const auto unreadable = [&](const char* name) { return record(name, 0, [](TLVDocFile& f) { f.err = "gone"; }); };
  struct Case {
    const char* what;
    std::vector<TLVDocFile> files;
    std::vector<std::string> codes;
  };
  // Set checks need at least two readable files to compare. The length limit lies between the 40
  // ms that pass and the 60 ms that fail.
  const Case cases[] = {
      {"one readable file beside an unreadable one", {record("a.wav", 10), unreadable("b.wav")}, {}},
      {"all unreadable", {unreadable("a.wav"), unreadable("b.wav")}, {}},
      {"40 ms apart", {record("a.wav", 10), record("b.wav", 10.04)}, {}},
      {"60 ms apart, the silent one shortest",
       {record("a.wav", 10), record("b.wav", 10.06), record("s.wav", 9.99, [](TLVDocFile& f) { f.silent = true; })},
       {"fail:length_mismatch"}},
      {"an unreadable file's length and format do not count",
       {record("a.wav", 10), record("b.wav", 10),
        record("c.wav", 3, [](TLVDocFile& f) {
          // Without this error the record would raise three findings, for its 3 s against 10 s,
          // its rate and its channel count.
          f.err = "gone";
          f.rate = 44100;
          f.channels = 6;
        })},
       {}},
      {"rates, bits and channels mixed; floats left out of the bits",
       {record("a.wav", 10, [](TLVDocFile& f) { f.rate = 48000.4; }),
        record("b.wav", 10, [](TLVDocFile& f) {
          f.rate = 44100;
          f.bits = 16;
          f.channels = 1;
        }),
        record("c.wav", 10, [](TLVDocFile& f) {
          f.rate = 96000;
          // The mixed bits come from 24 in a.wav and 16 in b.wav; the float file's 32 is not
          // counted. Its rate and its channels still take part.
          f.isFloat = true;
          f.bits = 32;
          f.channels = 6;
        })},
       {"fail:rates_mixed", "warn:bits_mixed", "warn:channels_mixed"}},
      {"offsets of 2 and -3 samples, a flip, and the reference's own offset",
       {record("ref.wav", 10, [](TLVDocFile& f) {
          // An offset of 50 would be reported on any other file, but the reference is not measured
          // against itself.
          f.isReference = true;
          f.offsetSamples = 50;
        }),
        record("two.wav", 10, [](TLVDocFile& f) { f.offsetSamples = 2; }),
        record("minus3.wav", 10, [](TLVDocFile& f) { f.offsetSamples = -3; }),
        record("flip.wav", 10, [](TLVDocFile& f) { f.polarityFlip = true; }),
        record("both.wav", 10, [](TLVDocFile& f) {
          // Up to 2 samples either way are tolerated, so two.wav is missing from the expected list
          // and minus3.wav is in it. A file with both faults gives its offset first and its
          // polarity next, before the following file's turn.
          f.offsetSamples = 96;
          f.polarityFlip = true;
        })},
       {"warn:offset@minus3.wav", "warn:polarity@flip.wav", "warn:offset@both.wav", "warn:polarity@both.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(codesOf(stemDocGroupFindings(c.files)), c.codes);
  }

  std::vector<TLVDocFile> copies{record("a.wav", 10), record("b.wav", 10), record("c.wav", 10), record("d.wav", 10)};
  copies[1].audioHash = copies[3].audioHash = copies[0].audioHash;
  copies[2].audioHash.clear();  // no hash: never a duplicate
  const std::vector<TLVDocFinding> dups = stemDocGroupFindings(copies);
  EXPECT_EQ(codesOf(dups), (std::vector<std::string>{"fail:dup@b.wav", "fail:dup@d.wav"}));
  // Each later copy is named against the first file with that hash: d.wav points to a.wav, not to
  // b.wav, and three equal files give two findings, not three pairs.
  EXPECT_EQ(dups[1].text, "Same audio as a.wav.");

  const std::vector<TLVDocFinding> mixed = stemDocGroupFindings(
      {record("a.wav", 10.5), record("b.wav", 10, [](TLVDocFile& f) { f.rate = 44100; }),
       record("c.wav", 10, [](TLVDocFile& f) { f.offsetSamples = -4; })});
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(mixed[0].text, "Lengths differ: 10.000 s to 10.500 s.");
  // The rates are listed in ascending order and not in file order, since a.wav with 48000 comes
  // first in the set.
  EXPECT_EQ(mixed[1].text, "Mixed sample rates: 44100, 48000 Hz.");
  // The sign is kept in both units: -4 / 48000 s is -0.083 ms.
  EXPECT_EQ(mixed[2].text, "Offset by -4 samples (-0.083 ms) against the reference.");
}

// Seven stems of one song as a user drops them: a silent one first, the
// reference, a copy of it, a twin 1,000 samples late, twins 2 late and 3 early,
// and an inverted one; all 6 s at 48 kHz, 24 bit, written by sox.
class StemDocSet : public testing::Test {
 protected:
  // The files are written once for the suite, while every test analyses them again in check(). The
  // tests reach them by position, 1 for the reference, 3 for the late twin and 6 for the inverted
  // one, so a new stem belongs at the end.
  static void SetUpTestSuite() {
    const Channels song = music(6, 7);
    // As long as the song and first in the list, so a choice by length alone would take the silent
    // stem as the reference.
    const Channels silence(2, std::vector<float>(song[0].size(), 0.0f));
    paths_ = {soxFile("silent.wav", silence, "-b 24"),          soxFile("ref.wav", song, "-b 24"),
              soxFile("copy.wav", song, "-b 24"),               soxFile("late.wav", shifted(song, 1000), "-b 24"),
              soxFile("late2.wav", shifted(song, 2), "-b 24"),  soxFile("early3.wav", shifted(song, -3), "-b 24"),
              soxFile("inverted.wav", scaled(song, -1), "-b 24")};
  }

  // The run as the pane makes it: analyse, choose, align, judge.
  void check() {
    testenv::BundleLanguage language(QStringLiteral("en"));
    LogCapture log(TALVENLogLevel::info);
    // The order of the steps matters. The choice compares the analysed files, applying it writes
    // offsets, correlation and polarity into files_, and the set findings read those fields.
    // Judged before that, no offset or flip would be reported.
    for (const std::string& path : paths_) files_.push_back(stemDocAnalyzeFile(path));
    reference_ = stemDocChooseReference(files_);
    stemDocApplyReference(files_, reference_);
    for (const TLVDocFile& f : files_) {
      const auto own = stemDocFileFindings(f, 24, 48000);
      findings_.insert(findings_.end(), own.begin(), own.end());
    }
    // Appended after the findings of all single files. The expected codes and the positions in the
    // report's issues rely on this order.
    const auto set = stemDocGroupFindings(files_);
    findings_.insert(findings_.end(), set.begin(), set.end());
    // Copied out because the capture ends with this method. The dot in the prefix keeps late2.wav
    // from matching.
    offsetLines_ = log.startingWith("Stem Doc: late.wav Versatz");
  }

  // Static, as the suite's setup fills it. The members below are new for each test, because
  // GoogleTest builds a fresh fixture object every time.
  static inline std::vector<std::string> paths_;
  std::vector<TLVDocFile> files_;
  std::vector<TLVDocFinding> findings_;
  std::vector<std::string> offsetLines_;
  // No valid index, so a test that forgets check() cannot take the start value for a chosen file.
  int reference_ = -2;
};

TEST_F(StemDocSet, PlacesEveryStemAgainstTheFirstLongestSoundingOne) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  check();
  // All seven last 6 s. The silent stem at 0 is passed over, and the first of the equally long
  // rest wins.
  EXPECT_EQ(reference_, 1);
  std::vector<std::tuple<std::string, bool, int64_t, bool>> placed;
  for (const TLVDocFile& f : files_) placed.emplace_back(f.name, f.isReference, f.offsetSamples, f.polarityFlip);
  EXPECT_EQ(placed, (std::vector<std::tuple<std::string, bool, int64_t, bool>>{
                        {"silent.wav", false, 0, false},
                        {"ref.wav", true, 0, false},
                        {"copy.wav", false, 0, false},
                        {"late.wav", false, 1000, false},
                        {"late2.wav", false, 2, false},
                        {"early3.wav", false, -3, false},
                        {"inverted.wav", false, 0, true},
                    }));
  EXPECT_NEAR(files_[3].offsetCorr, 1, 0.01);
  // The correlation keeps its sign: near -1 at offset 0 is the same audio turned over, which is
  // what polarityFlip reports.
  EXPECT_NEAR(files_[6].offsetCorr, -1, 0.01);
  // A silent stem has nothing to correlate, and its value stays at exactly 0.
  EXPECT_EQ(files_[0].offsetCorr, 0.0f);
  EXPECT_EQ(offsetLines_, std::vector<std::string>{"Stem Doc: late.wav Versatz 1000 Samples · Korrelation 1.00"});

  std::vector<std::string> codes = codesOf(findings_);
  // The late and inverted stems are "clean" as single files, because the file checks do not look
  // at alignment; their warnings come from the set. The silent stem counts as lead silence
  // throughout and gets no tail warning. The twin 2 samples late is within the tolerance.
  EXPECT_EQ(codes, (std::vector<std::string>{
                       "fail:silent@silent.wav", "warn:bit_padded@silent.wav", "warn:dual_mono@silent.wav",
                       "warn:lead_silence@silent.wav", "ok:clean@ref.wav",
                       "ok:clean@copy.wav", "ok:clean@late.wav", "ok:clean@late2.wav", "ok:clean@early3.wav",
                       "ok:clean@inverted.wav", "fail:dup@copy.wav", "warn:offset@late.wav", "warn:offset@early3.wav",
                       "warn:polarity@inverted.wav"}));
  const auto late = std::find_if(findings_.begin(), findings_.end(),
                                 [](const TLVDocFinding& f) { return f.code == "offset" && f.file == "late.wav"; });
  EXPECT_EQ(late->text, "Offset by 1000 samples (20.833 ms) against the reference.");
}

TEST_F(StemDocSet, AlignedCopiesNullAgainstTheReference) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  check();
  const std::string out = folder() + "/aligned";
  std::filesystem::create_directories(out);
  // A new capture, opened after check(), so that only the lines about the written copies are
  // compared.
  LogCapture log(TALVENLogLevel::info);
  const std::optional<std::string> late = stemDocWriteAligned(files_[3], out, files_[3].offsetSamples, false);
  const std::optional<std::string> inverted = stemDocWriteAligned(files_[6], out, 0, files_[6].polarityFlip);
  ASSERT_TRUE(late && inverted);
  EXPECT_EQ(*late, out + "/late_aligned.wav");
  EXPECT_EQ(log.startingWith("Stem Doc: "),
            (std::vector<std::string>{"Stem Doc: late_aligned.wav geschrieben · Versatz 1000 · Polaritaet unveraendert",
                                      "Stem Doc: inverted_aligned.wav geschrieben · Versatz 0 · Polaritaet gedreht"}));
  const std::string ref = shellQuoted(paths_[1]);
  for (const std::string& copy : {*late, *inverted}) {
    SCOPED_TRACE(copy);
    // Mixing the reference at gain 1 with the copy at gain -1 leaves their difference. A maximum
    // of exactly 0 is asked for, with no tolerance: moving and turning a stem must not change its
    // sample values.
    EXPECT_EQ(soxStat("-m -v 1 " + ref + " -v -1 " + shellQuoted(copy), "Max level"), 0);
    // Sample count, bit depth, encoding, channels and rate are compared with the reference, so a
    // copy that was cut, lengthened or converted fails.
    for (const char* fact : {"-s", "-b", "-e", "-c", "-r"})
      EXPECT_EQ(testenv::commandOutput(std::string("soxi ") + fact + " " + shellQuoted(copy)),
                testenv::commandOutput(std::string("soxi ") + fact + " " + ref))
          << fact;
  }
  // The late twin's copy starts with the reference's first samples.
  const auto head = [](const std::string& path) {
    // The "8s" means eight samples, not seconds. Dumping them as hex words compares them bit by
    // bit.
    return testenv::commandOutput("sox " + shellQuoted(path) + " -t f32 - trim 0 8s | od -An -tx4");
  };
  EXPECT_EQ(head(*late), head(paths_[1]));
  // The counter-check: the unaligned twin starts differently, so the equality above cannot come
  // from files that all begin alike.
  EXPECT_NE(head(paths_[3]), head(paths_[1]));
}

TEST_F(StemDocSet, ReportHoldsEveryFileAndTheIssuesAsJqReadsThem) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  check();
  const std::string path = folder() + "/" + kStemDocReportName;
  ASSERT_TRUE(writeToolReport(stemDocReport(files_, findings_, 24, 48000), QString::fromStdString(path)));
  const auto jq = [&](const std::string& filter) {
    // The filter stands in single quotes for the shell and so must not contain one itself. The
    // loop below strips the newline that jq adds.
    std::string out = testenv::commandOutput("jq -c '" + filter + "' " + shellQuoted(path));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  // With -S jq sorts the keys of every object. The same output without it shows that the report is
  // already sorted at each level.
  EXPECT_EQ(testenv::commandOutput("jq -S -c . " + shellQuoted(path)), testenv::commandOutput("jq -c . " + shellQuoted(path)));
  EXPECT_EQ(jq("keys_unsorted"), R"(["created","expect_bits","expect_rate","fail_count","file_count","files",)"
                                 R"("issues","tool","verdict","warn_count"])");
  // A single distinct count over all files means that the silent stem has as many fields as the
  // others, with none left out for want of a value.
  EXPECT_EQ(jq(".files | map(keys | length) | unique"), "[25]");
  EXPECT_EQ(jq(".files[0] | keys_unsorted"),
            R"(["adm","audio_hash","bit_depth","channels","clip_runs","dc_db","dual_mono","error","file","float",)"
            R"("frames","is_reference","lead_silence","lufs","offset_ms","offset_samples","peak_db","polarity_flip",)"
            R"("rf64","sample_rate","seconds","silent","tail_silence","true_peak_db","used_bits"])");
  // The counts follow from the findings in check(): silent and dup make 2 failures, and padding,
  // dual mono, lead silence, two offsets and one polarity make 6 warnings. The issues list holds
  // these 8 and drops the "ok" entries. The silent stem's 288000 frames are 6 s at 48000 Hz.
  const std::pair<const char*, std::string> values[] = {
      {".tool", R"("TALVEN Studio · Stem Doc")"},
      {"[.expect_rate, .expect_bits, .file_count, .fail_count, .warn_count, .verdict]", R"([48000,24,7,2,6,"fail"])"},
      {".issues | map(.code)",
       R"(["silent","bit_padded","dual_mono","lead_silence","dup","offset","offset","polarity"])"},
      {".issues[4]", R"({"code":"dup","file":"copy.wav","severity":"fail","text":"Same audio as ref.wav."})"},
      {".files[3] | [.file, .offset_samples, .offset_ms, .is_reference, .polarity_flip]",
       R"(["late.wav",1000,20.833,false,false])"},
      {".files[0] | [.silent, .peak_db, .dc_db, .lead_silence, .tail_silence, .seconds, .frames]",
       R"([true,-120,-120,6,0,6,288000])"},
      {".files[1] | [.sample_rate, .bit_depth, .used_bits, .channels, .float, .is_reference, .error]",
       R"([48000,24,24,2,false,true,""])"},
      {".files[1].audio_hash == .files[2].audio_hash", "true"},
  };
  for (const auto& [filter, expected] : values) EXPECT_EQ(jq(filter), expected) << filter;
  // Printed with their decimals and read back: never more digits than those.
  EXPECT_EQ(jq("[.files[] | (.seconds, .lead_silence, .tail_silence, .offset_ms) * 1000 | . - round | fabs < 1e-6]"
               " | all"),
            "true");
  EXPECT_EQ(jq("[.files[] | (.peak_db, .true_peak_db) * 100 | . - round | fabs < 1e-6] | all"), "true");
  // Loudness is reported with one decimal, so -14.26 would appear as -14.3. The expectation is
  // rounded the same way before comparing.
  EXPECT_NEAR(testenv::numberIn(jq(".files[1].lufs")), std::round(double(files_[1].lufs) * 10) / 10, 1e-9);
  EXPECT_NEAR(testenv::numberIn(jq(".files[1].true_peak_db")), std::round(double(files_[1].truePeakDB) * 100) / 100, 1e-9);

  // A clean set is "ok" with nothing to report.
  const nlohmann::json clean = stemDocReport({files_[1]}, stemDocFileFindings(files_[1], 24, 48000), 24, 48000);
  // The findings passed in are not empty: a clean file brings its "ok" entry, which must neither
  // count nor show up among the issues.
  EXPECT_EQ(clean["verdict"].get<std::string>(), "ok");
  EXPECT_EQ(clean["fail_count"].get<int64_t>(), 0);
  EXPECT_EQ(clean["warn_count"].get<int64_t>(), 0);
  EXPECT_EQ(clean["issues"], nlohmann::json::array());
}

// The reference peaks at 1.0 s, so the windows would start at its very
// beginning, and the stem is 0.3 s early: its window would start before it does.
TEST(StemDocAlignment, AnEarlyStemNearTheReferencesPeakKeepsItsPolarity) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const Channels song = music(6, 23, 1.0);
  const std::vector<std::string> paths{soxFile("peak1.wav", song, "-b 24"),
                                       soxFile("early300.wav", shifted(song, -14400), "-b 24")};
  std::vector<TLVDocFile> files;
  for (const std::string& path : paths) files.push_back(stemDocAnalyzeFile(path));
  // Checks the premise before the result: unless the envelope's peak lies close to the start, the
  // early stem's window would not reach back before its first sample and the test would prove
  // nothing.
  EXPECT_GE(stemDocEnvelopePeakTime(files[0]), 1.0);
  EXPECT_LT(stemDocEnvelopePeakTime(files[0]), 1.25);
  // The reference is given directly, without the choice, as this test is about the alignment
  // alone.
  stemDocApplyReference(files, 0);
  // 0.3 s at 48000 Hz is 14400 samples, negative because the stem is early.
  EXPECT_EQ(files[1].offsetSamples, -14400);
  EXPECT_GT(files[1].offsetCorr, 0.99f);
  EXPECT_FALSE(files[1].polarityFlip);
}

TEST(StemDocAlignedCopy, KeepsTheSourcesFormatAndItsSamples) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  const Channels song = music(1.5, 31, 0.5);
  struct Case {
    const char* name;
    std::string options;
    const char* magic;
  };
  // The .bwf case needs its "-t wav", since sox otherwise takes the format from the extension. It
  // also shows that the copy keeps an extension other than .wav while the content stays RIFF.
  const Case cases[] = {
      {"aiff16.aiff", "-b 16", "FORM"},
      {"flac16.flac", "-b 16", "fLaC"},
      {"broadcast.bwf", "-t wav -b 24", "RIFF"},
      {"float.wav", "-e floating-point -b 32", "RIFF"},
  };
  const std::string out = folder() + "/formats";
  std::filesystem::create_directories(out);
  const auto md5 = [](const std::string& path) {
    // Hashes the decoded samples and not the file, so headers and metadata may differ. Decoding to
    // 32-bit float loses nothing here, as 16-bit and 24-bit integers fit into it exactly.
    return testenv::commandOutput("ffmpeg -v error -i " + shellQuoted(path) + " -map 0:a -c:a pcm_f32le -f md5 -");
  };
  const auto probe = [](const std::string& path) {
    return testenv::commandOutput("ffprobe -v error -show_entries stream=codec_name,bits_per_raw_sample,"
                                  "bits_per_sample -of csv=p=0 " + shellQuoted(path));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = soxFile(c.name, song, c.options);
    const std::optional<std::string> copy =
        stemDocWriteAligned(stemDocAnalyzeFile(source), out, 0, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::filesystem::path(*copy).filename().string(),
              std::filesystem::path(c.name).stem().string() + "_aligned" + std::filesystem::path(c.name).extension().string());
    EXPECT_EQ(firstBytes(*copy), c.magic);
    EXPECT_EQ(probe(*copy), probe(source));
    // Offset 0 and no flip leave nothing to change, so source and copy must decode to the same
    // samples.
    EXPECT_EQ(md5(*copy), md5(source));
  }

  // RF64 stays RF64, as sndfile-info sees it.
  ASSERT_TRUE(testenv::toolInstalled("sndfile-info"));
  const std::string rf64 = folder() + "/long.rf64";
  // The header type is forced, since ffmpeg would write plain RIFF for 0.3 s of audio. The format
  // is named as well, because the extension does not tell it.
  testenv::commandOutput("ffmpeg -v error -y -f lavfi -i sine=440:d=0.3 -c:a pcm_s24le -rf64 always -f wav " +
                         shellQuoted(rf64));
  // An offset and a flip together, so the copy cannot be a mere duplicate of the source and its
  // header has to be written anew.
  const std::optional<std::string> copy = stemDocWriteAligned(stemDocAnalyzeFile(rf64), out, -5, true);
  ASSERT_TRUE(copy);
  EXPECT_EQ(firstBytes(*copy), "RF64");
  EXPECT_NE(testenv::commandOutput("sndfile-info " + shellQuoted(*copy) + " | grep -c RF64"), "0\n");
}

TEST(StemDocAlignedCopy, NeverReplacesAFileTheTrashRefusesNorLeavesAPartialOne) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string out = folder() + "/guarded";
  std::filesystem::create_directories(out);
  const std::string source = soxFile("guard.wav", music(1.5, 41, 0.5), "-b 24");
  const TLVDocFile file = stemDocAnalyzeFile(source);
  // The very name the writer derives from guard.wav, so the new copy has to deal with a file
  // already in its place.
  const QString older = QString::fromStdString(out + "/guard_aligned.wav");
  {
    // The inner scope closes the file, and so flushes its text to disk, before the writer meets
    // it.
    QFile keep(older);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("an older copy");
  }
  // Takes the place of the move to the trash and reports failure. The writer must then give up and
  // return no path.
  const auto refuse = [](const QString&) { return false; };
  EXPECT_FALSE(stemDocWriteAligned(file, out, 10, false, refuse));
  QFile kept(older);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("an older copy"));
  // Hidden files are listed too, so a temporary file left under a dot name would also show.
  EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("guard_aligned.wav")});

  // A source that breaks off half way: the copy is given up, nothing stays.
  const std::string broken = folder() + "/broken.flac";
  testenv::commandOutput("sox -n -r 48000 -c 2 -b 16 " + shellQuoted(broken) + " synth 3 sine 440");
  // Cutting the file in half leaves the FLAC header at its front whole. The header still states
  // the full 3 s, so the break shows only while the samples are being read.
  QFile(QString::fromStdString(broken)).resize(QFile(QString::fromStdString(broken)).size() / 2);
  // Only the probe is used, and its empty error is the premise: the writer has to accept the file
  // first and fail on the way.
  const TLVDocFile header = TLVDocFile::probe(broken);
  ASSERT_EQ(header.err, "");
  // A folder of its own, since the one above still holds the older copy and could not be expected
  // to be empty.
  const std::string empty = out + "/empty";
  std::filesystem::create_directories(empty);
  EXPECT_FALSE(stemDocWriteAligned(header, empty, 0, false));
  EXPECT_EQ(QDir(QString::fromStdString(empty)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace

}  // namespace stem_doc_test
