// Judging measured files against a delivery target and a batch as a release:
// which checks are listed, in which order, at which severity, with which value,
// requirement and hint texts; and the counts and verdicts built from them.
#include "tools/checks/qc_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/localized_text.h"
#include "support/strings_bundle.h"

namespace qc_checks_test {

namespace {

// Looks the text up at the moment of the call, so the language must already be set. The tables
// below are therefore built inside the fixture's tests and not as globals.
std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

std::string textWith(const char* key, const QVariant& argument) {
  return talvenLocalizedFormat(QString::fromLatin1(key), {argument}).toStdString();
}

// A 16-bit 44.1 kHz stereo master that meets "streaming" in every respect.
TLVQCResult cleanMaster() {
  // Each figure lies inside the target's limits, with the peak after the codec exactly on the -1.0
  // ceiling. Rows further down change single fields, so a check that appears or turns comes from
  // that change alone.
  TLVQCResult r;
  r.name = "master.wav";
  r.rate = 44100;
  r.bits = 16;
  r.usedBits = 16;
  r.channels = 2;
  r.seconds = 30;
  r.lufs = -14.3f;
  r.truePeak = -1.2f;
  r.truePeakCoded = -1.0f;
  r.lra = 5;
  r.leadSilence = 0.1;
  r.tailSilence = 0.5;
  r.correlation = 0.4f;
  r.peak = -1.5f;
  return r;
}

// "code:severity" of every listed check, in order.
std::vector<std::string> listed(const std::vector<TLVQCCheck>& checks) {
  // Comparing these strings as a list covers presence, order and severity at once; a check too
  // many is caught as well as a missing one.
  std::vector<std::string> out;
  for (const TLVQCCheck& c : checks) out.push_back(c.code + ":" + c.severity);
  return out;
}

// The pointer refers into the caller's vector and is good only as long as that vector lives
// unchanged. A code that is not listed gives null, which callers assert before reading the texts.
const TLVQCCheck* find(const std::vector<TLVQCCheck>& checks, const std::string& code) {
  for (const TLVQCCheck& c : checks)
    if (c.code == code) return &c;
  return nullptr;
}

// Holds English for the whole of each test. The member is built before the test body runs, so
// texts fetched in the body and those made by the checks come from the same language.
class MasterQCChecks : public testing::Test {
 protected:
  testenv::BundleLanguage language_{QStringLiteral("en")};
};

TEST_F(MasterQCChecks, ACleanStreamingMasterListsSixPassingChecks) {
  const std::vector<TLVQCCheck> checks = qcFileChecks(cleanMaster(), TLVQCTarget::byID("streaming"));
  EXPECT_EQ(listed(checks),
            (std::vector<std::string>{"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}));
  // Pairs a check's code with the key of its label, so the label is compared with the localized
  // text rather than with fixed words.
  const std::pair<const char*, const char*> labels[] = {{"rate", "qc_c_rate"}, {"bits", "qc_c_bits"},
                                                        {"tp", "qc_c_tp"},     {"tp_codec", "qc_c_tp_codec"},
                                                        {"lufs", "qc_c_lufs"}, {"lra", "qc_c_lra"}};
  for (const auto& [code, key] : labels) {
    SCOPED_TRACE(code);
    const TLVQCCheck* c = find(checks, code);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->label, text(key));
    // A check that passes carries no hint, yet it still has an id of its own.
    EXPECT_EQ(c->hint, "");
    EXPECT_FALSE(c->id.isNull());
  }
  EXPECT_EQ(find(checks, "rate")->value, "44100 Hz");
  EXPECT_EQ(find(checks, "rate")->want, "≥ 44100 Hz");
  EXPECT_EQ(find(checks, "bits")->value, "16 bit");
  EXPECT_EQ(find(checks, "bits")->want, "≥ 16 bit");
  EXPECT_EQ(find(checks, "tp")->value, "-1.20 dBTP");
  EXPECT_EQ(find(checks, "tp")->want, "≤ -1.0 dBTP");
  EXPECT_EQ(find(checks, "tp_codec")->value, "-1.00 dBTP");
  EXPECT_EQ(find(checks, "lufs")->value, "-14.3 LUFS");
  // The loudness requirement is written as target and tolerance without a unit, unlike the others,
  // which give a limit with its sign.
  EXPECT_EQ(find(checks, "lufs")->want, "-14 ± 2");
  EXPECT_EQ(find(checks, "lra")->value, "5.0 dB");
  EXPECT_EQ(find(checks, "lra")->want, "≥ 3 dB");
}

TEST_F(MasterQCChecks, EachRuleAtItsEdges) {
  // One row: a change to the clean master, the full list of checks expected from it, and
  // optionally one check whose three texts are compared too.
  struct Case {
    const char* what;
    const char* target;
    // Applied to a fresh copy of the clean master for each row, so rows do not affect one another.
    std::function<void(TLVQCResult&)> change;
    std::vector<std::string> listed;
    const char* code;  // the check whose texts are compared; none when empty
    // The texts are rounded but the judging is not: a range of 2.96 reads "3.0 dB" against "≥ 3
    // dB" and still warns. Rates are cut to whole hertz, so 44098.9 reads "44098 Hz".
    std::string value, want, hint;
  };
  // Stands as the requirement of checks that have no limit to show: padded bits, DC offset and
  // dual mono.
  const std::string none = "—";
  // Several limits have a little slack. The peak may exceed its ceiling by 0.05 dB, so -0.95
  // passes and -0.94 does not, and the rate may fall short by 1 Hz. The correlation passes at
  // exactly -0.2. A DC offset of 0.002 passes, while 0.003 warns and is shown as 20·log10(0.003) =
  // -50.5 dBFS.
  const Case cases[] = {
      {"true peak 0.04 dB above the ceiling passes", "streaming", [](TLVQCResult& r) { r.truePeak = -0.96f; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "tp", "-0.96 dBTP", "≤ -1.0 dBTP", ""},
      {"true peak 0.06 dB above fails", "streaming", [](TLVQCResult& r) { r.truePeak = -0.94f; },
       {"rate:ok", "bits:ok", "tp:fail", "tp_codec:ok", "lufs:ok", "lra:ok"}, "tp", "-0.94 dBTP", "≤ -1.0 dBTP",
       text("qc_h_tp")},
      {"after the codec it only warns", "streaming", [](TLVQCResult& r) { r.truePeakCoded = -0.94f; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:warn", "lufs:ok", "lra:ok"}, "tp_codec", "-0.94 dBTP",
       "≤ -1.0 dBTP", text("qc_h_tp_codec")},
      {"a codec peak of -0.95 still passes", "streaming", [](TLVQCResult& r) { r.truePeakCoded = -0.95f; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "tp_codec", "-0.95 dBTP", "≤ -1.0 dBTP",
       ""},
      {"no codec measurement, no codec check", "streaming", [](TLVQCResult& r) { r.truePeakCoded = -144; },
       {"rate:ok", "bits:ok", "tp:ok", "lufs:ok", "lra:ok"}, "", "", "", ""},
      {"1 Hz below the minimum rate passes", "streaming", [](TLVQCResult& r) { r.rate = 44099; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "rate", "44099 Hz", "≥ 44100 Hz", ""},
      {"2 Hz below fails", "streaming", [](TLVQCResult& r) { r.rate = 44098.9; },
       {"rate:fail", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "rate", "44098 Hz", "≥ 44100 Hz",
       text("qc_h_rate")},
      {"a float file warns and has no bit-depth check", "streaming",
       [](TLVQCResult& r) {
         // For float samples the "float" check takes the place of the bit-depth check, so 32 bits
         // are not reported as a pass.
         r.isFloat = true;
         r.bits = 32;
         r.usedBits = 0;
       },
       {"rate:ok", "float:warn", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "float", "32 bit float",
       text("qc_v_int"), text("qc_h_float")},
      {"24 bits on the 16-bit grid", "streaming",
       [](TLVQCResult& r) {
         // The depth of 24 bits meets the minimum of 16, so "bits" passes; "padded" is listed next
         // to it because only 16 of them are used.
         r.bits = 24;
         r.usedBits = 16;
       },
       {"rate:ok", "bits:ok", "padded:warn", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "padded", "16 → 24 bit",
       none, text("qc_h_padded")},
      {"too few bits", "ebu",
       [](TLVQCResult& r) {
         // Rate and loudness are moved to what this target asks for, which leaves the 16 bits as
         // the only failure. There is no codec check, since this target has no codec.
         r.rate = 48000;
         r.lufs = -23;
       },
       {"rate:ok", "bits:fail", "tp:ok", "lufs:ok", "lra:ok"}, "bits", "16 bit", "≥ 24 bit", text("qc_h_bits")},
      {"mono against streaming", "streaming",
       [](TLVQCResult& r) {
         // A correlation of -1 would warn in a stereo file. With one channel it must not be
         // judged, so only the channel count fails.
         r.channels = 1;
         r.correlation = -1;
         r.dualMono = false;
       },
       {"rate:ok", "bits:ok", "channels:fail", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "channels", "1", "2",
       text("qc_h_channels")},
      {"mono against atmos", "atmos",
       [](TLVQCResult& r) {
         // The rest is set to meet this target, so the list shows that a single channel brings no
         // channel check here.
         r.channels = 1;
         r.rate = 48000;
         r.bits = r.usedBits = 24;
         r.lufs = -18;
       },
       {"rate:ok", "bits:ok", "tp:ok", "lufs:ok", "lra:ok"}, "", "", "", ""},
      {"three clipped runs", "streaming", [](TLVQCResult& r) { r.clipRuns = 3; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "clip:fail", "lufs:ok", "lra:ok"}, "clip",
       textWith("qc_v_runs", 3), "0", text("qc_h_clip")},
      {"1 LU too loud against ebu", "ebu",
       [](TLVQCResult& r) {
         // The hint names the distance from the target, -22 - (-23) = 1.0, not the part beyond the
         // tolerance. The tolerance itself is printed as a whole number, here 0.
         r.rate = 48000;
         r.bits = r.usedBits = 24;
         r.lufs = -22;
       },
       {"rate:ok", "bits:ok", "tp:ok", "lufs:warn", "lra:ok"}, "lufs", "-22.0 LUFS", "-23 ± 0",
       textWith("qc_h_loud", 1.0)},
      {"1.5 LU too quiet against ebu", "ebu",
       [](TLVQCResult& r) {
         // Below the target another text is used, and the distance is given without its sign: 1.5,
         // not -1.5.
         r.rate = 48000;
         r.bits = r.usedBits = 24;
         r.lufs = -24.5f;
       },
       {"rate:ok", "bits:ok", "tp:ok", "lufs:warn", "lra:ok"}, "lufs", "-24.5 LUFS", "-23 ± 0",
       textWith("qc_h_quiet", 1.5)},
      {"exactly at the tolerance", "streaming", [](TLVQCResult& r) { r.lufs = -16; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "", "", "", ""},
      {"cd judges no loudness and no range", "cd",
       [](TLVQCResult& r) {
         // Both values would warn against "streaming". Here neither check may even be listed,
         // because this target sets no limit for them. Its peak ceiling is higher too, so -0.5
         // passes against -0.3.
         r.lufs = -30;
         r.lra = 0;
         r.truePeakCoded = -144;
         r.truePeak = -0.5f;
       },
       {"rate:ok", "bits:ok", "tp:ok"}, "tp", "-0.50 dBTP", "≤ -0.3 dBTP", ""},
      {"a narrow range warns", "streaming", [](TLVQCResult& r) { r.lra = 2.96f; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:warn"}, "lra", "3.0 dB", "≥ 3 dB",
       text("qc_h_lra")},
      {"2.5 s before the start fail", "streaming", [](TLVQCResult& r) { r.leadSilence = 2.5; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok", "lead:fail"}, "lead", "2.5 s", "≤ 2.0 s",
       text("qc_h_lead")},
      {"2.5 s after the end warn", "streaming", [](TLVQCResult& r) { r.tailSilence = 2.5; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok", "tail:warn"}, "tail", "2.5 s", "≤ 2.0 s",
       text("qc_h_tail")},
      {"2 s exactly passes", "streaming",
       [](TLVQCResult& r) {
         // The limit of two seconds is inclusive at both ends of the file.
         r.leadSilence = 2;
         r.tailSilence = 2;
       },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "", "", "", ""},
      {"a DC offset", "streaming", [](TLVQCResult& r) { r.dcMax = 0.003f; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok", "dc:warn"}, "dc", "-50.5 dBFS", none,
       text("qc_h_dc")},
      {"a DC offset of 0.002", "streaming", [](TLVQCResult& r) { r.dcMax = 0.002f; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "", "", "", ""},
      {"identical channels are dual mono, never a correlation", "streaming",
       [](TLVQCResult& r) {
         // Identical channels are reported once, as dual mono. The correlation of -1, which would
         // warn by itself, must not add a second entry.
         r.dualMono = true;
         r.correlation = -1;
       },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok", "dual:warn"}, "dual", text("qc_v_identical"),
       none, text("qc_h_dual")},
      {"channels that cancel", "streaming", [](TLVQCResult& r) { r.correlation = -0.5f; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok", "corr:warn"}, "corr", "-0.50", "≥ -0.2",
       text("qc_h_corr")},
      {"a correlation of -0.2 passes", "streaming", [](TLVQCResult& r) { r.correlation = -0.2f; },
       {"rate:ok", "bits:ok", "tp:ok", "tp_codec:ok", "lufs:ok", "lra:ok"}, "", "", "", ""},
      {"everything at once keeps the order", "streaming",
       [](TLVQCResult& r) {
         // Sets off as many checks as can stand together. Float excludes the bit-depth and padding
         // checks, and dual mono excludes the correlation, so eleven entries remain. They keep
         // their fixed order whatever their severity.
         r.rate = 32000;
         r.isFloat = true;
         r.bits = 32;
         r.usedBits = 0;
         r.channels = 2;
         r.dualMono = true;
         r.truePeak = 0.5f;
         r.truePeakCoded = 1;
         r.clipRuns = 1;
         r.lufs = -6;
         r.lra = 1;
         r.leadSilence = 3;
         r.tailSilence = 3;
         r.dcMax = 0.01f;
       },
       {"rate:fail", "float:warn", "tp:fail", "tp_codec:warn", "clip:fail", "lufs:warn", "lra:warn", "lead:fail",
        "tail:warn", "dc:warn", "dual:warn"},
       "clip", textWith("qc_v_runs", 1), "0", text("qc_h_clip")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLVQCTarget target = TLVQCTarget::byID(c.target);
    TLVQCResult r = cleanMaster();
    // -144 stands for "no codec measurement" and removes the check. It is set before the row's
    // change, so a row can still put in a value of its own.
    if (target.codecID.empty()) r.truePeakCoded = -144;  // as a run against it leaves it
    c.change(r);
    const std::vector<TLVQCCheck> checks = qcFileChecks(r, target);
    // Compared for each row, also for those that name no check and skip the texts below.
    EXPECT_EQ(listed(checks), c.listed);
    if (*c.code == '\0') continue;
    const TLVQCCheck* check = find(checks, c.code);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->value, c.value);
    EXPECT_EQ(check->want, c.want);
    EXPECT_EQ(check->hint, c.hint);
  }
  // The formats take what the language gives: "3 runs", "1.0 dB too loud …".
  EXPECT_EQ(textWith("qc_v_runs", 3), "3 runs");
  // rfind with position 0 can match only at the very start, so this tests that the text begins
  // with the number.
  EXPECT_EQ(textWith("qc_h_loud", 1.0).rfind("1.0 dB", 0), 0u);
}

// Varies only what the release checks compare: loudness, rate, bit depth and whether the file is
// float. The remaining fields stay those of the clean master.
TLVQCResult measured(float lufs, double rate, int64_t bits, bool isFloat = false) {
  TLVQCResult r = cleanMaster();
  r.lufs = lufs;
  r.rate = rate;
  r.bits = bits;
  r.isFloat = isFloat;
  return r;
}

TEST_F(MasterQCChecks, ReleaseChecksCompareTheMeasuredFiles) {
  // Given outlying values in all three respects, so if the file were counted in spite of its
  // error, the row that uses it would list checks instead of none.
  TLVQCResult unreadable = measured(-30, 96000, 8);
  unreadable.err = "unreadable";
  // A loudness of -70 means that nothing was measured. This file is an outlier in rate and depth
  // as well, so leaving it out of the loudness spread alone would not be enough.
  const TLVQCResult silent = measured(-70, 32000, 8);
  struct Case {
    const char* what;
    std::vector<TLVQCResult> results;
    std::vector<std::string> listed;
    std::vector<std::string> values;
  };
  // A spread of exactly 2 dB passes, 3 warns and 5 fails, whichever file comes first. Differing
  // rates and depths are listed once each in ascending order, with rates cut to whole hertz: 48000
  // and 44100.7 read "44100, 48000". Fewer than two files give nothing to compare.
  const Case cases[] = {
      {"one file", {measured(-14, 44100, 16)}, {}, {}},
      {"no files", {}, {}, {}},
      {"a spread of 3 dB warns", {measured(-14, 44100, 16), measured(-17, 44100, 16)}, {"rel_lufs:warn"}, {"3.0 dB"}},
      {"a spread of 5 dB fails", {measured(-19, 44100, 16), measured(-14, 44100, 16)}, {"rel_lufs:fail"}, {"5.0 dB"}},
      {"a spread of 2 dB passes", {measured(-14, 44100, 16), measured(-16, 44100, 16)}, {}, {}},
      {"two rates fail", {measured(-14, 48000, 16), measured(-14, 44100.7, 16)}, {"rel_rate:fail"}, {"44100, 48000"}},
      {"16 and 24 bits warn", {measured(-14, 44100, 24), measured(-14, 44100, 16), measured(-14, 44100, 24)},
       {"rel_bits:warn"}, {"16, 24"}},
      {"a float file takes no part in the bits", {measured(-14, 44100, 16), measured(-14, 44100, 32, true)}, {}, {}},
      {"unmeasured files take no part", {measured(-14, 44100, 16), unreadable, silent}, {}, {}},
      {"all three in order",
       {measured(-9, 44100, 16), measured(-14, 48000, 24), measured(-12, 96000, 24)},
       {"rel_lufs:fail", "rel_rate:fail", "rel_bits:warn"},
       {"5.0 dB", "44100, 48000, 96000", "16, 24"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TLVQCCheck> checks = qcReleaseChecks(c.results);
    EXPECT_EQ(listed(checks), c.listed);
    // Bounded by both sizes, so a list of the wrong length, already reported above, does not lead
    // to reading past either end.
    for (size_t i = 0; i < checks.size() && i < c.values.size(); ++i) {
      EXPECT_EQ(checks[i].value, c.values[i]);
      EXPECT_FALSE(checks[i].hint.empty());
    }
    for (const TLVQCCheck& check : checks) {
      if (check.code == "rel_lufs") {
        EXPECT_EQ(check.want, "≤ 2 dB");
        EXPECT_EQ(check.label, text("qc_r_lufs"));
        EXPECT_EQ(check.hint, text("qc_hr_lufs"));
      } else {
        // Rates and bit depths share one requirement text, since for both the release should hold
        // a single value.
        EXPECT_EQ(check.want, text("qc_v_one"));
      }
    }
  }
}

TEST_F(MasterQCChecks, CountsAndVerdicts) {
  const auto withChecks = [](std::vector<const char*> severities, std::string err = {}) {
    TLVQCResult r;
    for (const char* s : severities) {
      TLVQCCheck check;
      // Any code will do, because the counts depend on the severities alone.
      check.code = "x";
      check.severity = s;
      r.checks.push_back(check);
    }
    r.err = std::move(err);
    return r;
  };
  struct Case {
    TLVQCResult result;
    int64_t fails, warns;
    const char* verdict;
  };
  // A single fail outweighs the warnings. Severities are compared exactly, so "Fail" and "WARN"
  // count as neither. A file with an error gets the verdict "fail" although its count of failed
  // checks stays 0.
  const Case cases[] = {
      {withChecks({}), 0, 0, "ok"},
      {withChecks({"ok", "ok"}), 0, 0, "ok"},
      {withChecks({"ok", "warn", "warn"}), 0, 2, "warn"},
      {withChecks({"warn", "fail"}), 1, 1, "fail"},
      {withChecks({"Fail", "WARN"}), 0, 0, "ok"},
      {withChecks({}, "unreadable"), 0, 0, "fail"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.failCount(), c.fails);
    EXPECT_EQ(c.result.warnCount(), c.warns);
    EXPECT_EQ(c.result.verdict(), c.verdict);
  }
  // An unreadable file fails alone; the batch counts checks only.
  const std::vector<TLVQCResult> batch{withChecks({"ok"}), withChecks({}, "unreadable")};
  // The unreadable file has no checks to count, so the batch verdict remains "ok" even though that
  // file's own verdict is "fail".
  EXPECT_EQ(qcBatchCounts(batch, {}).verdict(), "ok");
  // The counts add the files' checks and the release's: 1 + 0 + 1 = 2 fails and 1 + 1 + 1 = 3
  // warnings. The passing check adds to neither.
  const TLVQCBatchCounts counts =
      qcBatchCounts({withChecks({"warn", "fail"}), withChecks({"warn"})}, withChecks({"fail", "warn", "ok"}).checks);
  EXPECT_EQ(counts.fails, 2);
  EXPECT_EQ(counts.warns, 3);
  EXPECT_EQ(counts.verdict(), "fail");
  // A warning from the release checks alone is enough to change the verdict of a batch whose files
  // all pass.
  EXPECT_EQ(qcBatchCounts({withChecks({"ok"})}, withChecks({"warn"}).checks).verdict(), "warn");
}

}  // namespace

}  // namespace qc_checks_test
