// The JSON report as Python and jq read it: every value, the roundings, the
// survey's conversions, the sorted keys; and the save panel's two ends.
#include "syscheck/check_report_json.h"

#include "analysis/json_text.h"
#include "support/scripted_dialogs.h"
#include "support/test_env.h"

#include <QDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <fstream>

namespace check_report_json_test {

namespace {

TALVENCheckResult sampleResult() {
  TALVENCheckResult r;
  r.model = "Board X1";
  r.os = "Debian GNU/Linux 13, Linux 6.18";
  r.cores = 16;
  r.perfCores = 8;
  r.ramGB = 31;
  // The four values marked with an arrow are exact in binary, so each is a true tie at its last
  // kept decimal. Rounding half to even would give 1.12, 812.2, 0.062 and -2.2 instead, so the
  // expected report tells the two rules apart.
  r.readGBs = 1.125;      // → 1.13
  r.feedMS = 812.25;      // → 812.3
  r.feedReason = "budget_at_3072";
  // The inner pairs begin with a string, so nlohmann reads them as one object; the result is an
  // array with a single point of the curve.
  r.feedCurve = nlohmann::json::array({{{"objects", 1024}, {"ms", 240.5}}});
  r.rtFactor = 0.0625;    // → 0.063
  r.maxBlockMS = -2.25;   // → -2.3, away from zero
  r.overruns = 3;
  r.probeVoices = 4096;
  r.probeMaxed = true;
  r.probeReason = "ladder_maxed";
  r.readAccel = true;
  r.readLanes = 8;
  r.corePct = 40;
  // The limits are those of memory, feed and render, in this order, as by_ram, by_feed and
  // by_render show in the expected report. The feed's 2048 is the smallest, so it becomes the
  // predicted maximum and limited_by names the feed.
  applyCheckVerdict(r, 2176, 2048, 4096);
  return r;
}

std::string writeReport(const nlohmann::json& report, const std::string& name) {
  const std::string path = testenv::scratchFolder("check_json") + "/" + name;
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before another program opens it.
  std::ofstream(path) << sortedPrettyJSON(report).value();
  return path;
}

// Python compares parsed values, so the layout of the file plays no part here. Survey fields left
// unset must appear with their defaults, such as 5 minutes and internal storage.
TEST(CheckReportJSON, PythonReadsTheExpectedReport) {
  TALVENCheckSurvey survey;
  survey.company = QStringLiteral("Klang & Raum");
  survey.contact = QStringLiteral("a@b.example");
  survey.rig = QStringLiteral("other");
  survey.rigOther = QStringLiteral("Dome 32");
  const QDateTime created(QDate(2026, 12, 17), QTime(10, 5, 3), QTimeZone::utc());
  const std::string path = writeReport(systemCheckJSON(sampleResult(), survey, created), "report.json");

  // Exit status 1 means that a value differs, and the differing top-level keys are printed for the
  // failure message. Status 2 is for a piece length that is not an int: Python holds 5 and 5.0 for
  // equal, so the comparison alone would miss it.
  const std::string script = "import json, sys\ndata = json.load(open('" + path + "'))\n" + R"py(
expected = {
  "created": "2026-12-17T10:05:03Z",
  "measured": {
    "by_feed": 2048, "by_ram": 2176, "by_render": 4096, "cores": 16,
    "feed_curve": [{"ms": 240.5, "objects": 1024}], "feed_ms": 812.3, "feed_reason": "budget_at_3072",
    "guaranteed": 1024, "limited_by": "feed", "max_objects_real": 2048, "model": "Board X1",
    "os": "Debian GNU/Linux 13, Linux 6.18", "perf_cores": 8, "predicted_max_objects": 2048,
    "probe_curve": [], "probe_load": False, "probe_maxed": True, "probe_reason": "ladder_maxed",
    "probe_voices": 4096, "proven_max": 8192, "ram_gb": 31, "read_gbs": 1.13,
    "render_max_block_ms": -2.3, "render_overruns": 3, "render_rt_factor": 0.063, "verdict": "PASS_1024"},
  "settings": {"core_pct": 40, "read_accel": True, "read_lanes": 8, "voice_cap": 65536},
  "survey": {"company": "Klang & Raum", "contact": "a@b.example", "contact_name": "", "duration_min": 5,
             "interface": "", "rig": "other", "rig_other": "Dome 32", "storage": "internal",
             "target_objects": "1024", "timeframe": "3m", "use_case": "installation", "use_case_other": ""},
  "talven_system_check": "1.0"}
if data != expected:
  for k in expected:
    if data.get(k) != expected[k]: print(k, data.get(k), expected[k])
  sys.exit(1)
if type(data["survey"]["duration_min"]) is not int: sys.exit(2)
)py";
  std::string out;
  EXPECT_EQ(testenv::runPython(script, &out), 0) << out;
}

// A full result and a failed one must have the same shape, so a reader of the report finds the
// same keys in both.
TEST(CheckReportJSON, JqSeesSortedKeysAndTheFixedValues) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  TALVENCheckResult failed;  // a disk failure: no verdict, nothing measured
  failed.error = "disk";
  failed.feedReason = failed.probeReason = "not_run";
  for (const TALVENCheckResult& result : {sampleResult(), failed}) {
    const std::string path = writeReport(systemCheckJSON(result, {}), "jq.json");
    // With -S jq sorts the keys, without it they keep the order of the file. The two outputs agree
    // only if the file was sorted already.
    EXPECT_EQ(testenv::commandOutput("jq -S . " + path), testenv::commandOutput("jq . " + path));
    // Both results have the same 26 measured keys, and neither has an error key, although the
    // failed one carries an error text.
    EXPECT_EQ(testenv::commandOutput(
                  "jq -c '[(.measured|keys|length), .measured.probe_load, .measured.guaranteed, "
                  ".measured.proven_max, (.measured.max_objects_real == .measured.predicted_max_objects), "
                  "(.measured|has(\"error\")), .talven_system_check]' " + path),
              "[26,false,1024,8192,true,false,\"1.0\"]\n");
  }
  const std::string path = writeReport(systemCheckJSON(failed, {}), "failed.json");
  // A failed check writes its verdict as an empty string, neither null nor left out. Without -r jq
  // keeps the quotes, which makes that visible.
  EXPECT_EQ(testenv::commandOutput("jq -c '.measured.verdict' " + path), "\"\"\n");
}

TEST(CheckReportJSON, PieceLengthIsANumberOnlyWhenTheWholeTextIsOne) {
  struct Case {
    const char* text;
    nlohmann::json value;
  };
  // Blanks on either side or a unit after the digits turn the length into 0. So do nan and 1e400,
  // for which JSON and a double have no finite number.
  for (const Case& c : {Case{"5", 5}, Case{"12.5", 12.5}, Case{"x", 0}, Case{" 5", 0}, Case{"5 ", 0},
                        Case{"", 0}, Case{"5min", 0}, Case{"nan", 0}, Case{"1e400", 0}}) {
    SCOPED_TRACE(c.text);
    TALVENCheckSurvey survey;
    survey.durationMin = QString::fromUtf8(c.text);
    survey.targetObjects = QStringLiteral("2000 ");
    const nlohmann::json dictionary = surveyDictionary(survey);
    EXPECT_EQ(dictionary["duration_min"], c.value);
    // The JSON library compares 5 and 5.0 as equal, so the kind of number is checked on its own.
    EXPECT_EQ(dictionary["duration_min"].is_number_integer(), c.value.is_number_integer());
    // The object target stays text, with its trailing blank, even where it looks like a number.
    EXPECT_EQ(dictionary["target_objects"], "2000 ");
  }
}

TEST(CheckReportJSON, SavePanelWritesTheReportOrNothing) {
  const QString folder = QString::fromStdString(testenv::scratchFolder("check_save"));
  const QString chosen = folder + QStringLiteral("/mine.json");
  ScriptedDialogs::Script script;
  // The first panel is cancelled, the second answers with a path.
  script.fileAnswers = {std::nullopt, chosen};
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));

  EXPECT_FALSE(saveSystemCheckJSON(sampleResult(), {}));
  // The folder belongs to this test alone, so any entry would come from the cancelled save.
  EXPECT_TRUE(QDir(folder).isEmpty());

  EXPECT_EQ(saveSystemCheckJSON(sampleResult(), {}), chosen);
  // Cancelled or not, both panels count. The check stops the test here, because the next lines
  // index the list.
  ASSERT_EQ(script.savePanelsShown.size(), 2u);
  EXPECT_EQ(script.savePanelsShown[0].proposedName, QStringLiteral("talven_system_check.json"));
  EXPECT_EQ(script.savePanelsShown[0].nameFilters, QStringList{QStringLiteral("*.json")});
  EXPECT_EQ(testenv::commandOutput("jq -r .measured.verdict " + chosen.toStdString()), "PASS_1024\n");
  setTalvenDialogs(nullptr);
}

}  // namespace

}  // namespace check_report_json_test
