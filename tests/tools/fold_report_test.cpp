// The fold report as jq and Python read the written file: keys in order at every
// level, the types of the values, measures rounded as shown and settings as held.
#include "tools/fold/fold_report.h"

#include <gtest/gtest.h>

#include <limits>

#include "analysis/tool_report.h"
#include "support/test_env.h"

namespace fold_report_test {

namespace {

// One report is written to disk and every later check reads that same file, so the values set here
// must match the expected strings further down. Fields not set here are checked too, through their
// defaults: before.peak reads -144 and bass_mono_hz reads 120.
TEST(FoldReport, WrittenReportHoldsTheRunAndTheSetup) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  TLVFoldResult result;
  // The measures carry more digits than the report keeps, so rounding shows: -23.456 becomes
  // -23.46, -13.996 becomes -14, and the correlation 0.98765 keeps three decimals as 0.988.
  result.inLUFS = -23.456f;
  result.outLUFS = -13.996f;
  result.outTruePeak = -1.004f;
  result.correlation = 0.98765f;
  result.bassGainRaw = 2.345f;
  result.limitedDB = 0.5f;
  result.iterationsUsed = 3;
  result.layout = "7.1.4";
  TLVFoldSetup setup;
  setup.target = "binaural";
  setup.profileID = "club";
  const std::string path = testenv::scratchFolder("fold_report") + "/talven_fold.json";
  ASSERT_TRUE(writeToolReport(foldReport(result, setup, "Concert.Mix.wav"), QString::fromStdString(path)));

  // The filter is placed between single quotes in a shell command, so it must not contain one
  // itself. Trailing newlines are stripped to let results compare as plain strings.
  const auto jq = [&](const std::string& filter) {
    std::string out = testenv::commandOutput("jq -c '" + filter + "' '" + path + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  // jq keeps the file's order; sorted at every level, it reads the same.
  EXPECT_EQ(testenv::commandOutput("jq -S -c . '" + path + "'"), testenv::commandOutput("jq -c . '" + path + "'"));
  // keys_unsorted returns keys as they stand in the file; plain keys would sort them first and
  // hide a wrong order.
  EXPECT_EQ(jq("keys_unsorted"),
            R"(["after","bass_gain_after_db","bass_gain_raw_db","before","created","error","file","iterations",)"
            R"("layout","limiter_avg_db","profile","settings","target","tool"])");
  EXPECT_EQ(jq(".settings | keys_unsorted"),
            R"(["bass_mono_hz","ceiling_db","head_radius_cm","height_lift_db","itd_scale","limit_ceilings",)"
            R"("limit_high_hz","limit_low_hz","lowmid_tame_db","multiband","shadow_scale","target_lufs"])");
  EXPECT_EQ(jq(".after | keys_unsorted"), R"(["correlation","crest","lufs","peak","true_peak"])");
  EXPECT_EQ(jq(".before | keys_unsorted"), R"(["crest","lufs","peak"])");

  // Expected values are jq's compact output, so strings keep their quotes. Settings are not
  // rounded: the float 0.72 widened to double reads 0.7200000286102295.
  const std::pair<const char*, const char*> values[] = {
      {".tool", R"("TALVEN Studio · Fold Optimizer")"},
      {".file", R"("Concert.Mix.wav")"},
      {".layout", R"("7.1.4")"},
      {".target", R"("binaural")"},
      {".profile", R"("club")"},
      {".error", R"("")"},
      {".after.lufs", "-14"},
      {".after.correlation", "0.988"},
      {".after.true_peak", "-1"},
      {".before.lufs", "-23.46"},
      {".before.peak", "-144"},
      {".bass_gain_raw_db", "2.35"},
      {".limiter_avg_db", "0.5"},
      {".iterations | [type, (. == floor)]", R"(["number",true])"},
      {".settings.multiband | type", R"("boolean")"},
      {".settings.limit_ceilings", "[0.7200000286102295,0.8500000238418579,0.8500000238418579]"},
      {".settings.head_radius_cm", "8.75"},
      {".settings.bass_mono_hz", "120"},
      {".settings.target_lufs", "-14"},
  };
  for (const auto& [filter, expected] : values) EXPECT_EQ(jq(filter), expected) << filter;
  // The floor test in the table would also accept 3.0, so the printed text itself is compared
  // here.
  EXPECT_EQ(testenv::commandOutput("jq -r .iterations '" + path + "'"), "3\n");  // written as an integer

  // The JSON quotes stay on, which makes the value a ready Python string literal. A timestamp
  // without an offset would make utcoffset() return None and the script fail.
  const std::string created = jq(".created");
  std::string output;
  ASSERT_EQ(testenv::runPython("from datetime import datetime, timezone\n"
                               "d = datetime.fromisoformat(" + created + ".replace('Z', '+00:00'))\n"
                               "print(d.utcoffset().total_seconds())\n",
                               &output),
            0)
      << created;
  EXPECT_EQ(output, "0.0\n");
}

// JSON has no notation for infinity or NaN, so both must become 0 in the report object.
TEST(FoldReport, ValuesThatDoNotReadBackAreZero) {
  TLVFoldResult result;
  result.outPeak = std::numeric_limits<float>::infinity();
  result.correlation = std::numeric_limits<float>::quiet_NaN();
  const nlohmann::json report = foldReport(result, TLVFoldSetup{}, "x.wav");
  EXPECT_EQ(report.at("after").at("peak"), 0.0);
  EXPECT_EQ(report.at("after").at("correlation"), 0.0);
  EXPECT_TRUE(report.at("iterations").is_number_integer());
}

}  // namespace

}  // namespace fold_report_test
