// The master QC report as jq reads the written file: keys sorted at every
// level, the requirements with the target's floats as they are, the counts and
// verdict of the batch, measured values rounded with halves away from zero, the
// codec member only after a codec measurement, and the issues without "ok".
#include "tools/checks/qc_report.h"

#include <gtest/gtest.h>

#include "analysis/tool_report.h"
#include "support/test_env.h"
#include "tools/checks/qc_checks.h"

namespace qc_report_test {

namespace {

// The hint depends on the first letter of the severity alone: "ok" gives an empty hint, "warn" and
// "fail" give "hint". The pointer is read without a test, so the severity must be a non-null
// string.
TLVQCCheck check(const char* code, const char* severity) {
  TLVQCCheck c;
  c.code = code;
  c.severity = severity;
  c.label = std::string("label ") + code;
  c.value = "value";
  c.want = "≥ want";
  c.hint = *severity == 'o' ? "" : "hint";
  return c;
}

// write() has to run before jq(): it stores the path that each later filter reads, and a second
// write() in the same test would redirect them to the new report.
class MasterQCReport : public testing::Test {
 protected:
  // A failed write is reported with EXPECT_TRUE since GoogleTest's ASSERT macros return without a
  // value and so do not compile in a function that returns a string.
  std::string write(const nlohmann::json& report) {
    path_ = testenv::scratchFolder("qc_report") + "/talven_masterqc.json";
    EXPECT_TRUE(writeToolReport(report, QString::fromStdString(path_)));
    return path_;
  }
  // The filter sits between single quotes on the shell's command line. Double quotes inside it
  // reach jq unchanged, but a single quote would end the argument early.
  std::string jq(const std::string& filter) const {
    std::string out = testenv::commandOutput("jq -c '" + filter + "' '" + path_ + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // Trailing newlines are gone here, so expected values are written as bare JSON. A direct
    // commandOutput() call keeps them, as the grep at the end of the first test shows with "1\n".
    return out;
  }

 private:
  std::string path_;
};

TEST_F(MasterQCReport, WrittenReportHoldsTargetCountsFilesAndRelease) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  TLVQCResult coded;
  coded.name = "One.wav";
  // The fraction is there to be dropped: the file holds 44100, where rounding would give 44101.
  coded.rate = 44100.9;
  coded.bits = 16;
  coded.channels = 2;
  // Also an exact half: 2.125 is 212.5 hundredths, which becomes 213 and reads 2.13.
  coded.seconds = 2.125;
  coded.lufs = -14.125f;  // exact in binary: the half goes away from zero
  coded.lra = 4.375f;
  coded.peak = -0.125f;
  // The nearest float lies just inside, at about -1.00499999, so the file must read -1. Multiplied
  // by 100 in single precision it would turn into -100.5 and come out as -1.01; the rounding has
  // to work in double.
  coded.truePeak = -1.005f;
  coded.truePeakCoded = -0.625f;
  // Correlation keeps three decimals where the levels keep two: 62.5 thousandths become 63, hence
  // 0.063.
  coded.correlation = 0.0625f;
  // One check of each severity: "ok" must vanish from the issues, the other two must keep this
  // order, and the verdict must be the worst of them, "fail".
  coded.checks = {check("rate", "ok"), check("tp_codec", "warn"), check("lead", "fail")};
  TLVQCResult plain;
  plain.name = "Two.flac";
  plain.isFloat = true;
  plain.bits = 32;
  plain.rate = 48000;
  plain.channels = 6;
  plain.checks = {check("tp", "ok")};
  // No check is attached, yet the file's verdict must be "fail" from the error text alone. The
  // untouched fields show which defaults reach the report, such as -70 for the loudness and 1 for
  // the correlation.
  TLVQCResult unreadable;
  unreadable.name = "Three.wav";
  unreadable.err = "The audio could not be read.";
  // warn_count can reach 2 only if the release is counted with the files: one warning is tp_codec
  // in One.wav, the other is rel_lufs here.
  const std::vector<TLVQCCheck> release{check("rel_lufs", "warn"), check("rel_rate", "fail")};
  const std::string path = write(masterQCReport({coded, plain, unreadable}, release, TLVQCTarget::byID("cd")));

  // jq keeps the file's order; sorted at every level, it reads the same.
  EXPECT_EQ(testenv::commandOutput("jq -S -c . '" + path + "'"), testenv::commandOutput("jq -c . '" + path + "'"));
  // keys_unsorted lists the keys as they stand in the file; jq's plain keys would sort them and
  // hide a wrong order.
  EXPECT_EQ(jq("keys_unsorted"), R"(["created","fail_count","file_count","files","release","requirements","target",)"
                                 R"("target_name","tool","verdict","warn_count"])");
  EXPECT_EQ(jq(".requirements | keys_unsorted"),
            R"(["codec_check","lufs","lufs_tolerance","max_true_peak","min_bits","min_rate"])");
  EXPECT_EQ(jq(".files[0] | keys_unsorted"),
            R"(["bits","channels","correlation","error","file","float","issues","lra","lufs","peak_db","rate",)"
            R"("seconds","true_peak_after_codec_db","true_peak_db","verdict"])");
  EXPECT_EQ(jq(".files[0].issues[0] | keys_unsorted"), R"(["check","code","hint","measured","required","severity"])");

  // Each row pairs a filter with jq's compact output, so the expected text has no spaces between
  // members. The ceiling of -0.3 appears with all its digits because a float widened to double is
  // written without rounding.
  const std::pair<const char*, const char*> values[] = {
      {".tool", R"("TALVEN Studio · Master QC")"},
      {".target", R"("cd")"},
      {".target_name", R"("qc_t_cd")"},
      {".requirements", R"({"codec_check":"","lufs":0,"lufs_tolerance":99,"max_true_peak":-0.30000001192092896,)"
                        R"("min_bits":16,"min_rate":44100})"},
      {".file_count", "3"},
      {".fail_count", "2"},
      {".warn_count", "2"},
      {".verdict", R"("fail")"},
      {".files | map(.file)", R"(["One.wav","Two.flac","Three.wav"])"},
      {".files | map(.verdict)", R"(["fail","ok","fail"])"},
      {".files[0].rate", "44100"},
      {".files[0].seconds", "2.13"},
      {".files[0].lufs", "-14.13"},
      {".files[0].lra", "4.38"},
      {".files[0].peak_db", "-0.13"},
      {".files[0].true_peak_db", "-1"},
      {".files[0].true_peak_after_codec_db", "-0.63"},
      {".files[0].correlation", "0.063"},
      {".files[0].float", "false"},
      {".files[0].error", R"("")"},
      {".files[0].issues | map(.code)", R"(["tp_codec","lead"])"},
      {".files[0].issues[1]", R"({"check":"label lead","code":"lead","hint":"hint","measured":"value",)"
                              R"("required":"≥ want","severity":"fail"})"},
      {".files[1] | has(\"true_peak_after_codec_db\")", "false"},
      {".files[1].float", "true"},
      {".files[1].bits", "32"},
      {".files[1].channels", "6"},
      {".files[1].issues", "[]"},
      {".files[2] | [.lufs, .true_peak_db, .peak_db, .correlation, .lra, .seconds, .rate, .bits]",
       "[-70,-144,-144,1,0,0,0,0]"},
      {".files[2] | has(\"true_peak_after_codec_db\")", "false"},
      {".files[2].error", R"("The audio could not be read.")"},
      {".release | map(.code)", R"(["rel_lufs","rel_rate"])"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed filter tells which
  // row failed.
  for (const auto& [filter, expected] : values) EXPECT_EQ(jq(filter), expected) << filter;
  // The time changes with every run, so just its form can be checked: whole seconds and a closing
  // Z.
  EXPECT_EQ(jq(".created | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$\")"), "true");
  // Whole numbers stay integers in the file.
  EXPECT_EQ(testenv::commandOutput("grep -c '\"file_count\": 3,' '" + path + "'"), "1\n");
}

TEST_F(MasterQCReport, ACleanBatchWithoutCodecIsOk) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  TLVQCResult r;
  r.name = "a.wav";
  r.checks = {check("rate", "ok"), check("tp", "ok")};
  // The same result goes in twice and must count as two files; entries with equal names are not
  // merged.
  write(masterQCReport({r, r}, qcReleaseChecks({r, r}), TLVQCTarget::byID("streaming")));
  EXPECT_EQ(jq("[.verdict, .fail_count, .warn_count, .file_count]"), R"(["ok",0,0,2])");
  EXPECT_EQ(jq("[.files[] | has(\"true_peak_after_codec_db\")]"), "[false,false]");
  EXPECT_EQ(jq(".release"), "[]");
  EXPECT_EQ(jq(".requirements.codec_check"), R"("spotify_vh")");
  EXPECT_EQ(jq(".requirements.max_true_peak"), "-1");
  // "Warn" with a capital must stay in the list, so a filter that kept just the exact words "warn"
  // and "fail" would lose it.
  EXPECT_EQ(qcIssues({check("a", "ok"), check("b", "Warn")}).size(), 1u);
  EXPECT_TRUE(qcIssues({}).empty());
  // empty() is also true for a null JSON value, so the type needs its own check: a null would be
  // written as null where a reader expects [].
  EXPECT_TRUE(qcIssues({}).is_array());
}

}  // namespace

}  // namespace qc_report_test
