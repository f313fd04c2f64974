// The master against a reference: band differences with the level offset taken
// out, the three worst bands, the advice with its thresholds, labels and texts
// in English and German, and the report as jq reads the written file.
#include "tools/reference/ref_compare.h"
#include "tools/reference/ref_report.h"

#include <gtest/gtest.h>

#include "analysis/tool_report.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/reference/third_octave.h"

namespace reference_compare_test {

namespace {

// Positions in the list of 31 third-octave bands that starts at 20 Hz. Ten bands make a decade, so
// 100 Hz at 7 puts 1 kHz at 17.
constexpr size_t k100Hz = 7, k800Hz = 16, k1kHz = 17, k2500Hz = 21, k12500Hz = 28;

// Sets the bands alone; the other measures keep their defaults until a test assigns them.
TLVRefTrack trackWithBands(std::vector<float> bands) {
  TLVRefTrack t;
  t.bands = std::move(bands);
  return t;
}

// Reference bands falling by half a dB per band.
std::vector<float> referenceBands() {
  std::vector<float> bands;
  // Runs from -30 to -45 dB in steps a float holds exactly. With a slope, comparing a band with
  // its neighbour would show up, which a flat line would hide.
  for (size_t i = 0; i < 31; ++i) bands.push_back(-30.0f - float(i) * 0.5f);
  return bands;
}

// A difference whose only content is the given worst bands and measures.
TLVRefDiff diffOf(std::vector<std::pair<int, float>> worst, float lra = 0, float width = 0, float crest = 0) {
  TLVRefDiff d;
  d.bands.assign(31, 0);
  // Copies each worst band into the full list so that the two agree. This has to come before the
  // move below, which leaves the parameter without its content.
  for (const auto& [band, db] : worst) d.bands[size_t(band)] = db;
  // The order is kept as given, not sorted by size, so a case decides in which order the advice
  // sees the bands.
  d.worst = std::move(worst);
  d.lra = lra;
  d.width = width;
  d.crest = crest;
  return d;
}

// Leaves out the finding's id, which is new on each call and would make equality impossible.
struct Expected {
  std::string severity, code, text;
  bool operator==(const Expected&) const = default;
};

// Reduces the findings to their comparable parts, in order, and checks on the way that none of
// them names a file.
std::vector<Expected> adviceOf(const TLVRefDiff& diff) {
  std::vector<Expected> out;
  for (const TLVDocFinding& f : referenceAdvice(diff)) {
    EXPECT_EQ(f.file, "");
    out.push_back({f.severity, f.code, f.text});
  }
  return out;
}

TEST(ReferenceCompare, BandDifferencesTakeOutTheLevelOffsetAndNameTheWorstBands) {
  const std::vector<float> ref = referenceBands();
  // A uniform +3 dB shift is all offset.
  std::vector<float> shifted = ref;
  for (float& v : shifted) v += 3;
  TLVRefDiff d = compareToReference(trackWithBands(shifted), trackWithBands(ref));
  ASSERT_EQ(d.bands.size(), 31u);
  // The mean is a sum of floats divided by their number, so the remainders are compared with a
  // tolerance, not with zero exactly.
  for (const float v : d.bands) EXPECT_NEAR(v, 0, 1e-5);
  // Three bands are named even where nothing really differs; leaving out small differences is the
  // task of the advice, not of the comparison.
  ASSERT_EQ(d.worst.size(), 3u);

  // +5 dB at 100 Hz and +2.5 dB at 2.5 kHz: the offset 7.5/31 comes off every band.
  std::vector<float> mine = ref;
  mine[k100Hz] += 5;
  mine[k2500Hz] += 2.5f;
  TLVRefTrack master = trackWithBands(mine), reference = trackWithBands(ref);
  master.lufs = -9;
  reference.lufs = -11;
  master.truePeak = -0.5f;
  reference.truePeak = -1;
  master.width = 0.75f;
  reference.width = 0.5f;
  d = compareToReference(master, reference);
  // About 0.242 dB. It leaves 4.758 dB at 100 Hz, 2.258 dB at 2.5 kHz and -0.242 dB in the other
  // 29 bands.
  const float offset = 7.5f / 31;
  ASSERT_EQ(d.worst.size(), 3u);
  EXPECT_EQ(d.worst[0].first, int(k100Hz));
  EXPECT_NEAR(d.worst[0].second, 5 - offset, 1e-4);
  EXPECT_EQ(d.worst[1].first, int(k2500Hz));
  EXPECT_NEAR(d.worst[1].second, 2.5 - offset, 1e-4);
  EXPECT_EQ(d.worst[2].first, 0) << "equal magnitudes keep ascending band order";
  EXPECT_NEAR(d.worst[2].second, -offset, 1e-4);
  // Master minus reference: -9 less -11 gives 2. The band offset plays no part in these measures,
  // and the inputs are exact in binary, so strict equality holds.
  EXPECT_EQ(d.lufs, 2);
  EXPECT_EQ(d.truePeak, 0.5f);
  EXPECT_EQ(d.width, 0.25f);

  // A band one track did not measure compares as 0 and is left out of its mean.
  std::vector<float> gap = ref;
  gap[30] = kBandNotComputedDB;
  d = compareToReference(trackWithBands(gap), trackWithBands(ref));
  EXPECT_EQ(d.bands[30], 0);
  // The thirty remaining bands average -37.25 dB, against -37.5 dB for all 31 of the reference.
  EXPECT_NEAR(meanBandLevel(gap), meanBandLevel(std::vector<float>(ref.begin(), ref.end() - 1)), 1e-4);
  // With no measured band left the mean is 0, neither a division by zero nor the arithmetic mean
  // of -142.5.
  EXPECT_EQ(meanBandLevel({-141, -144}), 0);

  // An unreadable track (no bands) gives the zero difference, whatever the loudness.
  TLVRefTrack unreadable;
  unreadable.lufs = -70;
  // Either side may be the unreadable one. A plain subtraction would report a loudness difference
  // of 61 dB, from -9 and -70, so both orders must give zeros.
  for (const auto& [a, b] : {std::pair{master, unreadable}, std::pair{unreadable, master}}) {
    d = compareToReference(a, b);
    EXPECT_TRUE(d.bands.empty());
    EXPECT_TRUE(d.worst.empty());
    EXPECT_EQ(d.lufs, 0);
    EXPECT_EQ(d.width, 0);
    // An empty difference still yields one finding. Its text is the bare key because this test
    // sets no language.
    EXPECT_EQ(adviceOf(d), (std::vector<Expected>{{"ok", "close", "rf_a_close"}}));
  }
}

TEST(ReferenceCompare, AdviceFollowsItsThresholdsInOrder) {
  const testenv::BundleLanguage english("en");
  struct Case {
    const char* what;
    TLVRefDiff diff;
    std::vector<Expected> advice;
  };
  const std::string close = "The master is close to the reference";
  const float offset = 7.5f / 31;
  // Band limits include their own value, by magnitude: 2.0 gives advice and 4.0 a warning. The
  // other limits must be exceeded: a loudness range of -3 or 4, a width of 0.25 either way and a
  // crest of -2 stay silent. The sign of the width runs against intuition, as +0.3 means narrower
  // than the reference and -0.3 wider. "close" appears only when nothing else does. The order of
  // the rows matters too, since the id check after the loop picks the fifth one by index.
  const Case cases[] = {
      {"nothing differs", diffOf({{0, 0.5f}}), {{"ok", "close", close}}},
      {"+5 at 100 Hz and +2.5 at 2.5 kHz",
       diffOf({{int(k100Hz), 5 - offset}, {int(k2500Hz), 2.5f - offset}, {0, -offset}}),
       {{"warn", "band_more", "100 Hz: 4.8 dB more than the reference"},
        {"ok", "band_more", "2.5 kHz: 2.3 dB more than the reference"}}},
      {"-2.0 advises", diffOf({{int(k12500Hz), -2.0f}}),
       {{"ok", "band_less", "12.5 kHz: 2.0 dB less than the reference"}}},
      {"1.99 does not", diffOf({{int(k1kHz), 1.99f}}), {{"ok", "close", close}}},
      {"4.0 warns", diffOf({{int(k1kHz), 4.0f}, {int(k800Hz), -4.5f}}),
       {{"warn", "band_more", "1.0 kHz: 4.0 dB more than the reference"},
        {"warn", "band_less", "800 Hz: 4.5 dB less than the reference"}}},
      {"limits themselves are silent", diffOf({}, -3, 0.25f, -2), {{"ok", "close", close}}},
      {"lra 4 is silent, width -0.25 too", diffOf({}, 4, -0.25f), {{"ok", "close", close}}},
      {"past every limit",
       diffOf({{int(k100Hz), -2.5f}}, -3.5f, 0.3f, -2.5f),
       {{"ok", "band_less", "100 Hz: 2.5 dB less than the reference"},
        {"warn", "flat", "The loudness range is 3.5 dB smaller than the reference's: the master sounds flatter"},
        {"warn", "narrow", "The master is narrower than the reference"},
        {"warn", "squashed", "The crest factor is 2.5 dB lower than the reference's: the master is more compressed"}}},
      {"dynamic and wide", diffOf({}, 4.5f, -0.3f),
       {{"ok", "dynamic", "The loudness range is 4.5 dB larger than the reference's: the master is more dynamic"},
        {"warn", "wide", "The master is wider than the reference: check it in mono"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing whole vectors also catches an extra finding or a changed order: bands first, then
    // loudness range, width and crest.
    EXPECT_EQ(adviceOf(c.diff), c.advice);
  }

  // Each finding is a new one.
  const std::vector<TLVDocFinding> twice = referenceAdvice(cases[4].diff);
  // The fifth case gives two findings, so ids can be compared within one call and, on the next
  // line, between two calls on the same difference. An id therefore cannot be used to recognise a
  // finding from an earlier call.
  EXPECT_NE(twice[0].id, twice[1].id);
  EXPECT_NE(twice[0].id, referenceAdvice(cases[4].diff)[0].id);
}

TEST(ReferenceCompare, GermanAdviceTakesTheLabelThenTheNumber) {
  const testenv::BundleLanguage german("de");
  // 3.25 is an exact half and the text says 3.2, while the written reports round halves away from
  // zero, which would give 3.3. The decimal point also stays a point in German.
  const std::vector<TLVDocFinding> advice = referenceAdvice(diffOf({{int(k2500Hz), -3.25f}}, 5));
  ASSERT_EQ(advice.size(), 2u);
  EXPECT_EQ(advice[0].text, "2.5 kHz: 3.2 dB weniger als die Referenz");
  EXPECT_EQ(advice[1].text, "Der Lautheitsumfang ist 5.0 dB größer als bei der Referenz: der Master ist dynamischer");
}

TEST(ReferenceReport, WrittenReportHoldsTracksAndDifferenceAsShown) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  TLVRefTrack master = trackWithBands(referenceBands());
  master.name = "My Master";
  master.isMine = true;
  master.lufs = -9.126f;
  // As a float this is about 5.5549998, so two decimals give 5.55. Multiplied by 100 in single
  // precision it would reach 555.5 and end as 5.56.
  master.lra = 5.555f;
  master.truePeak = -0.304f;
  master.crest = 8.996f;
  master.width = 0.98765f;
  // One decimal here, giving 187.5; levels have two and the width three.
  master.seconds = 187.46;
  // This float lies just beyond the half, at about -62.345001, and so becomes -62.35.
  master.bands[0] = -62.345f;
  TLVRefTrack unreadable;
  unreadable.name = "broken";
  unreadable.err = "The file could not be read.";
  // The report turns band positions into frequencies: 2 becomes 31.5 Hz and 17 becomes 1000 Hz.
  TLVRefDiff diff = diffOf({{2, -4.567f}, {k1kHz, 2.0f}});
  diff.lufs = 1.004f;
  diff.lra = -0.5f;
  diff.crest = 2.345f;
  diff.width = 0.12345f;
  // Set although the report does not carry it: the key list of the difference below would show an
  // additional member if it were written.
  diff.truePeak = 3;

  const std::string folder = testenv::scratchFolder("reference_report");
  const std::string path = folder + "/talven_reference.json";
  ASSERT_TRUE(writeToolReport(referenceReport({master, unreadable}, diff, "ytm_normal", -14),
                              QString::fromStdString(path)));
  // Takes the file as an argument because two reports are read in this test.
  const auto jq = [](const std::string& filter, const std::string& file) {
    std::string out = testenv::commandOutput("jq -c '" + filter + "' '" + file + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  // Sorted at every level, the file reads the same.
  EXPECT_EQ(testenv::commandOutput("jq -S -c . '" + path + "'"), testenv::commandOutput("jq -c . '" + path + "'"));
  // The expected side is std::string, not a plain pointer, because the title row is joined at run
  // time and has to own its text.
  const std::pair<const char*, std::string> values[] = {
      {"keys_unsorted", R"(["codec","created","difference","normalise","tool","tracks"])"},
      {".tracks[0] | keys_unsorted",
       R"(["bands","crest","error","lra","lufs","mine","name","seconds","true_peak","width"])"},
      {".difference | keys_unsorted", R"(["crest","lra","lufs","width","worst"])"},
      {".tool", "\"" + toolReportTitle("Reference") + "\""},
      {".created | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$\")", "true"},
      {".codec", R"("ytm_normal")"},
      {".normalise", "-14"},
      {".tracks[0] | [.name, .mine, .lufs, .lra, .true_peak, .crest, .width, .seconds, .error]",
       R"(["My Master",true,-9.13,5.55,-0.3,9,0.988,187.5,""])"},
      {".tracks[0].bands | length", "31"},
      {".tracks[0].bands[0]", R"({"db":-62.35,"hz":20})"},
      {".tracks[0].bands[2].hz", "31.5"},
      {".tracks[1] | [.name, .mine, .lufs, .true_peak, .bands, .error]",
       R"(["broken",false,-70,-144,[],"The file could not be read."])"},
      {".difference | [.lufs, .lra, .crest, .width]", "[1,-0.5,2.35,0.123]"},
      {".difference.worst", R"([{"db":-4.57,"hz":31.5},{"db":2,"hz":1000}])"},
  };
  for (const auto& [filter, expected] : values) EXPECT_EQ(jq(filter, path), expected) << filter;

  // Without a difference and without normalisation.
  const std::string bare = folder + "/bare.json";
  // A missing difference is written as an empty object, not as null or a dropped key, so a reader
  // finds the same top-level members in both reports.
  ASSERT_TRUE(writeToolReport(referenceReport({}, std::nullopt, "none", 0), QString::fromStdString(bare)));
  EXPECT_EQ(jq("[.difference, .tracks, .codec, .normalise]", bare), R"([{},[],"none",0])");
}

}  // namespace

}  // namespace reference_compare_test
