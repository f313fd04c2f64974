// One reference-plus run from files: progress, the fold check and fold-down of
// multichannel files, the structure on both sides, the failure paths that keep
// what was done (unreadable and oversized files), and the report as jq reads
// the written file.
#include "tools/reference/refplus_report.h"
#include "tools/reference/refplus_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "analysis/tool_report.h"
#include "core/jobs.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "support/wave_bytes.h"

namespace refplus_run_test {

using namespace testsignals;

namespace {

// Noise is generated at this rate whatever rate the file is written with. A fixture that passes
// 44100 therefore holds the same samples under another rate: three seconds of noise, 144000
// frames, play for about 3.27 s.
constexpr double kRate = 48000;

std::string folder() { return testenv::scratchFolder("refplus_run"); }

// The name matters beyond the path: without its extension it comes back as a progress text and as
// mineName or refName. Two fixtures with the same name share one path, so the later one replaces
// the earlier.
std::string fixture(const std::string& name, const Channels& planes, double rate = kRate) {
  const std::string path = folder() + "/" + name + ".wav";
  testenv::writeFloatWav(path, planes, rate);
  return path;
}

// `count` channels of seeded noise, the first two louder than the rest.
Channels noiseChannels(int count, double seconds = 3) {
  Channels planes;
  // Each channel gets its own seed, 60 upwards, so no two are built from the same seed, while
  // repeated runs stay comparable.
  for (int k = 0; k < count; ++k) planes.push_back(noise(k < 2 ? 0.4 : 0.1, seconds, kRate, 60 + uint64_t(k)));
  return planes;
}

// Equality is exact, fractions included, so the expected lists must spell the same double literals
// that the run reports.
struct Step {
  std::string text;
  double fraction;
  bool operator==(const Step&) const = default;
};

struct Recorded {
  std::vector<Step> steps;
  TLVRefPlusResult result;
};

Recorded run(const std::string& mine, const std::string& ref) {
  Recorded r;
  // The callback fills r.steps while the call is still working out r.result. It holds r by
  // reference, which is fine only because it is used during this call.
  r.result = runReferencePlus(mine, ref, [&r](const QString& text, double fraction) {
    r.steps.push_back({text.toStdString(), fraction});
  });
  return r;
}

// What the structure analysis gives for the samples, a multichannel file on its fold.
std::vector<TLVRefSegment> expectedSegments(const Channels& planes, double rate = kRate) {
  std::vector<float> samples = interleave(planes);
  auto channels = int(planes.size());
  // Mono and stereo go to the analysis as read. From three channels up the samples become
  // interleaved stereo, so the channel count must change with them; leaving it at 12, say, would
  // make six stereo frames pass for one.
  if (channels >= 3) {
    samples = foldDownToStereo(samples, channels);
    channels = 2;
  }
  return detectSegments(halfSecondBandLevels(samples, channels, rate));
}

// Comparing these lists checks the number of segments, their order and their exact band values,
// but not start, end or state; tests that care about those check them separately.
std::vector<std::vector<float>> bandsOf(const std::vector<TLVRefSegment>& segments) {
  std::vector<std::vector<float>> bands;
  for (const TLVRefSegment& s : segments) bands.push_back(s.bands);
  return bands;
}

// A float RF64 whose data chunk claims as many bytes as the memory available:
// three copies of it cannot fit. Sparse, so it takes no disk.
std::string oversizedFile() {
  const std::string path = folder() + "/big.wav";
  const std::optional<uint64_t> available = availableMemoryBytes();
  EXPECT_TRUE(available);
  // Rounded down to whole frames of 8 bytes, two channels of 32-bit float: 1003 bytes available
  // would give 1000, or 125 frames. The frame count in the ds64 chunk relies on this.
  const uint64_t dataBytes = available.value_or(0) / 8 * 8;
  {
    // The inner block closes the stream before the file is resized. Otherwise buffered header
    // bytes might not be on disk yet, and the size read below would be too small.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // In RF64 a data size of 0xFFFFFFFF means that the real 64-bit size stands in ds64. The 72
    // added to the RIFF size covers what surrounds the samples: 4 for the form type, 36 for ds64,
    // 24 for fmt and 8 for the data header.
    out << testenv::waveBytes("RF64", {{"ds64", testenv::ds64Body(dataBytes + 72, dataBytes, dataBytes / 8), {}},
                                       {"fmt ", testenv::fmtBody(3, 2, 48000, 32), {}},
                                       {"data", "", 0xFFFFFFFFu}});
  }
  std::filesystem::resize_file(path, std::filesystem::file_size(path) + dataBytes);
  return path;
}

TEST(RefPlusRun, MonoOwnMixAgainstAStereoReferenceIsAnalysedAsRead) {
  const Channels own{sine(1000, 0.5, 3, kRate)};
  const Channels ref = noiseChannels(2);
  // Captured from info level on, because the closing summary checked below is logged at that
  // level. It has to exist before the run starts.
  LogCapture log(TALVENLogLevel::info);
  const Recorded r = run(fixture("mono mix", own), fixture("stereo ref", ref));
  // There is no rp_p_fold step, since a mono mix gets no fold check. The last step has an empty
  // text and the fraction 1.0.
  EXPECT_EQ(r.steps, (std::vector<Step>{{"mono mix", 0.05},
                                        {"rp_p_mine", 0.35},
                                        {"stereo ref", 0.6},
                                        {"rp_p_ref", 0.8},
                                        {"rp_p_compare", 0.92},
                                        {"", 1.0}}));
  const TLVRefPlusResult& res = r.result;
  EXPECT_EQ(res.err, "");
  EXPECT_EQ(res.mineName, "mono mix");
  EXPECT_EQ(res.refName, "stereo ref");
  EXPECT_EQ(res.channels, 1);
  EXPECT_EQ(res.rate, kRate);
  EXPECT_EQ(res.mineSeconds, 3);
  EXPECT_FALSE(res.fold);
  EXPECT_EQ(bandsOf(res.mine), bandsOf(expectedSegments(own)));
  EXPECT_EQ(bandsOf(res.refs), bandsOf(expectedSegments(ref)));
  EXPECT_EQ(res.match, (std::map<int64_t, int64_t>{{0, 0}}));
  // A tone against noise: one band finding.
  ASSERT_EQ(res.notes.size(), 1u);
  EXPECT_EQ(res.notes[0].segment, 0);
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "RefPlus: 1 eigene, 1 fremde Abschnitte · 1 Hinweise"));
  EXPECT_EQ(referencePlusReport(res)["layout"], "Mono");
}

TEST(RefPlusRun, AMultichannelOwnMixIsFoldCheckedAndAnalysedOnItsFold) {
  const Channels own = noiseChannels(12);
  const Channels ref{sine(1000, 0.5, 3, kRate), sine(1000, 0.5, 3, kRate)};
  const Recorded r = run(fixture("immersive", own, kRate), fixture("tone", ref));
  EXPECT_EQ(r.steps, (std::vector<Step>{{"immersive", 0.05},
                                        {"rp_p_fold", 0.2},
                                        {"rp_p_mine", 0.35},
                                        {"tone", 0.6},
                                        {"rp_p_ref", 0.8},
                                        {"rp_p_compare", 0.92},
                                        {"", 1.0}}));
  const TLVRefPlusResult& res = r.result;
  EXPECT_EQ(res.channels, 12);
  ASSERT_TRUE(res.fold);
  EXPECT_EQ(res.fold->layout, "7.1.4");
  // The expected share is computed from the samples in memory and compared exactly, so this also
  // relies on the float file giving back the samples unchanged.
  EXPECT_EQ(res.fold->bedShare, foldCheck(interleave(own), 12, kRate).bedShare);
  EXPECT_EQ(bandsOf(res.mine), bandsOf(expectedSegments(own)));
  // The structure findings first, then the fold findings.
  const std::vector<TLVRefNote> fold = foldFindings(*res.fold);
  // Without at least one fold finding, the order check below would loop over nothing and pass
  // without testing anything.
  ASSERT_FALSE(fold.empty());
  ASSERT_EQ(res.notes.size(), 1 + fold.size());
  EXPECT_EQ(res.notes[0].segment, 0);
  // Index 0 is the structure finding, so fold finding k is expected at 1 + k.
  for (size_t k = 0; k < fold.size(); ++k) EXPECT_EQ(res.notes[1 + k].headline, fold[k].headline);
  EXPECT_EQ(referencePlusReport(res)["layout"], "7.1.4");
}

TEST(RefPlusRun, OtherChannelCountsFoldBeforeTheStructure) {
  // Four channels carry no speaker names: the fold drops them all, so the own
  // mix is one empty segment over its whole windows. A 5.1 reference is folded
  // too, without a fold check.
  const Channels four = noiseChannels(4);
  // One second longer than the own mix, so that the ends checked below, 3 and 4, show which file a
  // segment came from.
  const Channels surround = noiseChannels(6, 4);
  const TLVRefPlusResult res = run(fixture("four", four), fixture("surround", surround)).result;
  EXPECT_EQ(res.err, "");
  ASSERT_EQ(res.mine.size(), 1u);
  EXPECT_EQ(res.mine[0].state, "empty");
  EXPECT_EQ(res.mine[0].end, 3);
  ASSERT_TRUE(res.fold);
  // The share is expected to be exactly 100 even though nothing of the four channels reaches the
  // fold.
  EXPECT_EQ(res.fold->bedShare, 100);
  EXPECT_EQ(bandsOf(res.refs), bandsOf(expectedSegments(surround)));
  EXPECT_EQ(res.refs.back().end, 4);

  const Channels stereo = noiseChannels(2);
  const TLVRefPlusResult plain = run(fixture("stereo", stereo, 44100), fixture("surround", surround)).result;
  // The result carries the rate of the own mix. The reference is still analysed at its own 48000,
  // which is why its expected segments use the default rate.
  EXPECT_EQ(plain.rate, 44100);
  EXPECT_FALSE(plain.fold);
  EXPECT_EQ(bandsOf(plain.refs), bandsOf(expectedSegments(surround)));
  EXPECT_FALSE(referencePlusReport(plain).contains("fold"));
}

TEST(RefPlusRun, AFileThatCannotBeReadEndsTheRunKeepingWhatWasDone) {
  // Six channels, so the fold check has already run and found something by the time a reference
  // fails to load.
  const std::string own = fixture("own", noiseChannels(6));
  const std::string ref = fixture("ref", noiseChannels(2));
  const std::string text = folder() + "/notes.wav";
  // The temporary stream is closed at the end of this statement, so the text is on disk before any
  // run opens the file.
  std::ofstream(text) << "not audio";
  const std::string big = oversizedFile();

  // The steps are those reported up to the failure. The last one names the file that could not be
  // loaded, and no closing step with 1.0 follows.
  struct Case {
    const char* what;
    std::string mine, ref, err;
    std::vector<Step> steps;
    bool tooLarge;
  };
  const Case cases[] = {
      {"own mix unreadable", text, ref, "rp_err_mine", {{"notes", 0.05}}, false},
      {"own mix missing", folder() + "/gone.wav", ref, "rp_err_mine", {{"gone", 0.05}}, false},
      {"own mix too large", big, ref, "rp_err_mine", {{"big", 0.05}}, true},
      {"reference missing", own, folder() + "/gone.flac", "rp_err_ref",
       {{"own", 0.05}, {"rp_p_fold", 0.2}, {"rp_p_mine", 0.35}, {"gone", 0.6}}, false},
      {"reference too large", own, big, "rp_err_ref",
       {{"own", 0.05}, {"rp_p_fold", 0.2}, {"rp_p_mine", 0.35}, {"big", 0.6}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh capture for each case, so that the message about big.wav from one case is not
    // counted in another.
    LogCapture log;
    const Recorded r = run(c.mine, c.ref);
    const TLVRefPlusResult& res = r.result;
    EXPECT_EQ(r.steps, c.steps);
    EXPECT_EQ(res.err, c.err);
    EXPECT_TRUE(res.refs.empty());
    EXPECT_TRUE(res.match.empty());
    EXPECT_TRUE(res.notes.empty());  // even where the fold has findings
    EXPECT_TRUE(log.startingWith("RefPlus: 1 eigene").empty());
    // When the own mix fails, the result keeps its starting values: 2 channels, 48000 and no
    // length. When only the reference fails, the segments, fold and length of the own mix stay.
    if (c.err == "rp_err_mine") {
      EXPECT_TRUE(res.mine.empty());
      EXPECT_FALSE(res.fold);
      EXPECT_EQ(res.channels, 2);
      EXPECT_EQ(res.rate, 48000);
      EXPECT_EQ(res.mineSeconds, 0);
    } else {
      EXPECT_EQ(res.mine.size(), 1u);
      ASSERT_TRUE(res.fold);
      EXPECT_FALSE(foldFindings(*res.fold).empty());
      EXPECT_EQ(res.channels, 6);
      EXPECT_EQ(res.mineSeconds, 3);
    }
    if (c.tooLarge) {
      ASSERT_EQ(log.startingWith("RefPlus: big.wav braucht ").size(), 1u);
      EXPECT_TRUE(log.contains("[" + std::string(talvenLogPrefix(TALVENLogLevel::error)) + "] RefPlus: big.wav"));
    }
  }
  std::filesystem::remove(big);
}

TEST(RefPlusReport, WrittenReportHoldsSegmentsNotesAndFoldAsRounded) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  TLVRefPlusResult res;
  res.mineName = "My Mix";
  res.refName = "Their Track";
  res.channels = 12;
  TLVRefSegment segment;
  segment.start = 0;
  segment.end = 4.5;
  segment.state = "full";
  segment.hasBass = true;
  segment.levelDB = 0.285f;  // 28.5 in float: rounds up; its double (0.28499…) would not
  segment.userLabel = "Verse";
  segment.bands.assign(6, -20);
  res.mine = {segment};
  // The same segment is changed and reused, so the reference segments keep the label, bass flag,
  // state and bands set above. The own segment was copied before and is unaffected.
  segment.levelDB = -2.345f;
  segment.hasDrums = true;
  segment.start = 4.5;
  segment.end = 9;
  res.refs = {segment, segment};
  TLVRefNote note;
  note.severity = "warn";
  // The index serves the result only; the written note is expected without it, just as the written
  // segments leave out their bands.
  note.segment = 0;
  note.start = 0;
  note.end = 4.5;
  note.headline = "0:00–0:04: full section";
  note.body = "More highs";
  note.suggestion = "Soften the highs";
  res.notes = {note};
  TLVRefFold fold;
  fold.channels = 12;
  fold.layout = "7.1.4";
  // Expected with two decimals for levels and gain, three for correlation and one for shares.
  // 0.125 and 90.25 are exact in float, so they are true ties and must become 0.13 and 90.3, while
  // -0.285 must become -0.28.
  fold.foldLevelDB = -2.345f;
  fold.foldPeakDB = -0.285f;
  fold.foldTruePeak = 0.125f;
  fold.bassGainDB = 1.04f;
  fold.correlation = 0.12345f;
  fold.clipRisk = true;
  fold.bedShare = 90.25f;
  fold.heightShare = 5.55f;
  fold.lfeShare = 4.2f;
  res.fold = fold;

  const std::string path = folder() + "/talven_referenceplus.json";
  ASSERT_TRUE(writeToolReport(referencePlusReport(res), QString::fromStdString(path)));
  const auto jq = [](const std::string& filter, const std::string& file) {
    // The filter stands in single quotes on the command line, so it must not contain one itself.
    // With -c jq prints each result on one line, which lets the expected values be plain strings.
    std::string out = testenv::commandOutput("jq -c '" + filter + "' '" + file + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  // Walks the whole document: an object passes if its keys are stored in sorted order and all its
  // values pass, an array if all its elements do, and anything else passes as it is.
  const std::string sorted =
      "def s: if type==\"object\" then (keys_unsorted==keys) and all(.[];s) elif type==\"array\" then all(.[];s) "
      "else true end; s";
  EXPECT_EQ(jq(sorted, path), "true");
  const std::pair<const char*, std::string> values[] = {
      {"keys_unsorted", R"(["channels","created","fold","layout","mine","notes","reference","segments_mine","segments_ref","tool"])"},
      {".tool", "\"" + toolReportTitle("ReferencePlus") + "\""},
      {".created | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$\")", "true"},
      {"[.mine, .reference, .channels, .layout]", R"(["My Mix","Their Track",12,"7.1.4"])"},
      {".segments_mine", R"([{"bass":true,"drums":false,"end":4.5,"label":"Verse","level":0.29,"start":0,"state":"full"}])"},
      {".segments_ref | map(.level)", "[-2.35,-2.35]"},
      {".segments_ref[1] | [.start, .end, .drums]", "[4.5,9,true]"},
      {".notes",
       R"([{"body":"More highs","end":4.5,"headline":"0:00–0:04: full section","severity":"warn","start":0,"suggestion":"Soften the highs"}])"},
      {".fold",
       R"({"bass_gain_db":1.04,"bed_pct":90.3,"clip_risk":true,"correlation":0.123,"height_pct":5.6,"layout":"7.1.4","level_db":-2.35,"lfe_pct":4.2,"peak_db":-0.28,"true_peak_db":0.13})"},
  };
  for (const auto& [filter, expected] : values) EXPECT_EQ(jq(filter, path), expected) << filter;

  // No fold, no segments, no findings.
  const std::string bare = folder() + "/bare.json";
  // An untouched result counts as two channels, hence the layout Stereo. Empty lists are still
  // written as [], whereas a missing fold leaves its key out altogether.
  TLVRefPlusResult empty;
  ASSERT_TRUE(writeToolReport(referencePlusReport(empty), QString::fromStdString(bare)));
  EXPECT_EQ(jq("[has(\"fold\"), .segments_mine, .segments_ref, .notes, .channels, .layout]", bare),
            R"([false,[],[],[],2,"Stereo"])");
}

}  // namespace

}  // namespace refplus_run_test
