// The upmix vocabulary: the built-in models in order with their settings and
// localised texts, the lookup by id, the verdict's rows and the report as jq
// reads the written file.
#include "lift/upmix_model.h"
#include "lift/upmix_report.h"

#include <gtest/gtest.h>

#include "analysis/tool_report.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

namespace upmix_model_test {

namespace {

// Holds the upmix models, the verdict and the report against tables of literal values, so that a
// changed setting, limit or key fails here. The verdict is worked out from a result's error, peak
// and fold delta alone. The report joins a result with a model and is written to a scratch folder,
// where jq queries it, so the checks see what another program would read.
TEST(UpmixModels, BuiltInsInOrderAndTheLookupByID) {
  // Set before builtIns() is called, since the names expected below are the German ones.
  testenv::BundleLanguage german(QStringLiteral("de"));
  const std::vector<TLVUpmixModel> models = TLVUpmixModel::builtIns();
  // Stops the test on a wrong count, as the loop takes its index from the models and would run
  // past the four rows.
  ASSERT_EQ(models.size(), 4u);
  const struct {
    const char* id;
    const char* name;
    double bass, topHz, delayMs;
    float centre, rear, side, top, hold;
  } rows[] = {{"natural", "Natürlich", 100, 6000, 16, 0.55f, 0.40f, 0.35f, 0.25f, 0.60f},
              {"fastda", "Schnell", 120, 4000, 10, 0.50f, 0.60f, 0.55f, 0.50f, 0.45f},
              {"club", "Club", 150, 3000, 8, 0.35f, 0.55f, 0.60f, 0.55f, 0.70f},
              {"wide", "Weit", 80, 2000, 22, 0.30f, 0.75f, 0.70f, 0.70f, 0.25f}};
  for (size_t i = 0; i < models.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    const TLVUpmixModel& m = models[i];
    EXPECT_EQ(m.id, rows[i].id);
    EXPECT_EQ(m.name, rows[i].name);
    EXPECT_FALSE(m.note.empty());
    EXPECT_EQ(m.bassKeepHz, rows[i].bass);
    EXPECT_EQ(m.topHighpassHz, rows[i].topHz);
    EXPECT_EQ(m.decorrelationMs, rows[i].delayMs);
    // The amounts are compared exactly, which works because the table holds them as 32-bit floats
    // too.
    EXPECT_EQ(m.centerAmount, rows[i].centre);
    EXPECT_EQ(m.rearAmount, rows[i].rear);
    EXPECT_EQ(m.sideAmount, rows[i].side);
    EXPECT_EQ(m.topAmount, rows[i].top);
    EXPECT_EQ(m.transientHold, rows[i].hold);
    EXPECT_EQ(m.trimDB, 0.0f);
  }
  // The fast model's id is "fastda"; "fast" is no id.
  const struct {
    const char* asked;
    const char* given;
  } lookups[] = {{"fast", "natural"}, {"fastda", "fastda"}, {"club", "club"}, {"", "natural"}, {"Wide", "natural"}};
  // An unknown or empty id gives the natural model instead of failing, and case counts: "Wide"
  // does not find "wide".
  for (const auto& l : lookups) EXPECT_EQ(TLVUpmixModel::byID(l.asked).id, l.given) << l.asked;
}

// An error fails whatever the levels are. Then the peak decides: 0 dB still passes, 0.01 fails,
// even with a fold delta of 3 that alone would only warn. The fold delta may stray 2 dB either
// way, the limit included: -2 is ok, -2.01 and 2.1 warn.
TEST(UpmixModels, TheVerdictOfAResult) {
  const struct {
    const char* err;
    float outPeak, foldDelta;
    const char* verdict;
  } rows[] = {{"broken", -3, 0, "fail"}, {"", 0.0f, -2.0f, "ok"}, {"", -1, 2.1f, "warn"},
              {"", -1, -2.01f, "warn"}, {"", 0.01f, 3, "fail"}, {"", -144, 0, "ok"}};
  for (const auto& row : rows) {
    TLVUpmixResult result;
    result.err = row.err;
    result.outPeak = row.outPeak;
    result.foldDelta = row.foldDelta;
    EXPECT_EQ(result.verdict(), row.verdict) << row.err << " " << row.outPeak << " " << row.foldDelta;
  }
}

TEST(UpmixReport, WrittenReportHoldsTheResultAndTheModel) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  const std::string folder = testenv::scratchFolder("upmix_report");
  const auto jq = [](const std::string& path, const std::string& filter) {
    // The filter stands in single quotes for the shell and so must hold none itself.
    std::string out = testenv::commandOutput("jq -c '" + filter + "' '" + path + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };

  // Before any run: the empty result.
  const std::string empty = folder + "/empty.json";
  ASSERT_TRUE(writeToolReport(upmixReport(TLVUpmixResult::empty("7.1.4"), TLVUpmixModel::byID("natural"), "a.wav"),
                              QString::fromStdString(empty)));
  // The keys come sorted from jq, so the order of writing does not matter, but an added or missing
  // key does.
  EXPECT_EQ(jq(empty, "keys"),
            R"(["channels","created","error","file","fold_delta_db","fold_peak_db","front_pct","in_peak_db","layout",)"
            R"("model","out_peak_db","rear_pct","seconds","settings","side_pct","tool","top_pct","trim_db"])");
  EXPECT_EQ(jq(empty, "[.out_peak_db, .front_pct, .error, .channels, .layout]"), R"([-144,0,"",0,"7.1.4"])");
  EXPECT_EQ(jq(empty, ".settings | keys"),
            R"(["bass_keep_hz","center_amount","decorrelation_ms","rear_amount","side_amount","top_amount",)"
            R"("top_highpass_hz","transient_hold"])");

  // After a run that the peak safety turned down: the applied trim, not the model's.
  TLVUpmixResult result = TLVUpmixResult::empty("22.2");
  result.channels = 24;
  result.seconds = 12.346;
  result.inPeak = -0.125f;
  result.outPeak = -0.0873f;
  result.foldDelta = -1.005f;
  result.trimApplied = -1.2f;
  result.frontShare = 44.65f;
  result.rearShare = 12.25f;
  const std::string run = folder + "/run.json";
  ASSERT_TRUE(writeToolReport(upmixReport(result, TLVUpmixModel::byID("fastda"), "song.wav"),
                              QString::fromStdString(run)));
  // Levels and seconds keep two decimals, with halves going away from zero: -0.125 becomes -0.13.
  EXPECT_EQ(jq(run, "[.tool, .file, .layout, .channels, .model, .trim_db, .out_peak_db, .in_peak_db, .seconds]"),
            R"(["TALVEN Studio · Upmix","song.wav","22.2",24,"fastda",-1.2,-0.09,-0.13,12.35])");
  // Shares keep one decimal: 12.25 becomes 12.3.
  EXPECT_EQ(jq(run, "[.front_pct, .rear_pct, .settings.bass_keep_hz, .settings.decorrelation_ms]"),
            R"([44.7,12.3,120,10])");
  // The 32-bit amounts go in widened, as the float holds them.
  EXPECT_EQ(jq(run, ".settings.center_amount == 0.5 and (.settings.rear_amount | . > 0.6 and . < 0.6000001)"), "true");
}

}  // namespace

}  // namespace upmix_model_test
