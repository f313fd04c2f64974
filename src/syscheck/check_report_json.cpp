/*
 * Turns a check result and a survey into one JSON object and saves it where the user chooses.
 * saveSystemCheckJSON drives the rest: systemCheckJSON builds the object with surveyDictionary's
 * answers inside it, and the finished text is then written in one go. The result and the survey
 * are only read; rounding touches just the numbers that go into the report.
 */
#include "syscheck/check_report_json.h"

#include "analysis/json_text.h"
#include "core/dialogs.h"
#include "platform/atomic_file.h"
#include "syscheck/check_numbers.h"

#include <charconv>
#include <cmath>
#include <string>

using nlohmann::json;

json surveyDurationValue(const QString& text) {
  const std::string bytes = text.toStdString();
  double value = 0;
  const char* end = bytes.data() + bytes.size();
  const auto [stop, error] = std::from_chars(bytes.data(), end, value);
  // from_chars skips no blanks and knows only the decimal point, and `stop` must reach the end, so
  // "5 min", " 5" and "5,5" all give 0. It does accept "inf" and "nan", which JSON has no numbers
  // for, hence the isfinite test.
  if (bytes.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return 0;
  // "5" and "5.0" both become the integer 5, while "7.5" stays a fraction. The bound lies just
  // under 2^53, up to which a double holds every whole number exactly, and it keeps the cast
  // within int64_t.
  if (value == std::trunc(value) && std::abs(value) < 9.0e15) return int64_t(value);
  return value;
}

json surveyDictionary(const TALVENCheckSurvey& survey) {
  // Each inner pair starts with a string, which makes the library build an object and not an
  // array. The two "_other" texts are written even when the choice beside them is not "other".
  return {{"company", survey.company.toStdString()},
          {"contact", survey.contact.toStdString()},
          {"contact_name", survey.contactName.toStdString()},
          {"duration_min", surveyDurationValue(survey.durationMin)},
          {"interface", survey.interface.toStdString()},
          {"rig", survey.rig.toStdString()},
          {"rig_other", survey.rigOther.toStdString()},
          {"storage", survey.storage.toStdString()},
          {"target_objects", survey.targetObjects.toStdString()},
          {"timeframe", survey.timeframe.toStdString()},
          {"use_case", survey.useCase.toStdString()},
          {"use_case_other", survey.useCaseOther.toStdString()}};
}

json systemCheckJSON(const TALVENCheckResult& result, const TALVENCheckSurvey& survey, const QDateTime& created) {
  // applyCheckVerdict gives "by_render" and "probe_voices" one value, and "max_objects_real" and
  // "predicted_max_objects" another.
  const json measured = {{"by_feed", result.byFeed},
                         {"by_ram", result.byRAM},
                         {"by_render", result.byRender},
                         {"cores", result.cores},
                         {"feed_curve", result.feedCurve},
                         {"feed_ms", roundedHalfAway(result.feedMS, 1)},
                         {"feed_reason", result.feedReason},
                         {"guaranteed", checkGuaranteed},
                         {"limited_by", result.limitedBy},
                         {"max_objects_real", result.maxObjectsReal},
                         {"model", result.model},
                         {"os", result.os},
                         {"perf_cores", result.perfCores},
                         {"predicted_max_objects", result.maxObjects},
                         {"probe_curve", result.probeCurve},
                         {"probe_load", result.probeLoad},
                         {"probe_maxed", result.probeMaxed},
                         {"probe_reason", result.probeReason},
                         {"probe_voices", result.probeVoices},
                         {"proven_max", checkProvenMax},
                         {"ram_gb", result.ramGB},
                         {"read_gbs", roundedHalfAway(result.readGBs, 2)},
                         {"render_max_block_ms", roundedHalfAway(result.maxBlockMS, 1)},
                         {"render_overruns", result.overruns},
                         {"render_rt_factor", roundedHalfAway(result.rtFactor, 3)},
                         {"verdict", result.verdict}};
  const json settings = {{"core_pct", result.corePct},
                         {"read_accel", result.readAccel},
                         {"read_lanes", result.readLanes},
                         {"voice_cap", result.voiceCap}};
  // toUTC comes before the formatting, so 14:00 at +02:00 is written as 12:00:00Z; ISODate leaves
  // out the milliseconds.
  return {{"created", created.toUTC().toString(Qt::ISODate).toStdString()},
          {"measured", measured},
          {"settings", settings},
          {"survey", surveyDictionary(survey)},
          {"talven_system_check", checkReportVersion}};
}

std::optional<QString> saveSystemCheckJSON(const TALVENCheckResult& result, const TALVENCheckSurvey& survey) {
  // The text is made before the panel opens, so a report that cannot become text never asks the
  // user for a place.
  const std::optional<std::string> text = sortedPrettyJSON(systemCheckJSON(result, survey));
  if (!text) return std::nullopt;
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.json")};
  panel.proposedName = QStringLiteral("talven_system_check.json");
  panel.defaultSuffix = QStringLiteral("json");
  const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel);
  // A cancelled panel and a failed write both return none, so the caller cannot tell them apart.
  if (!path || !writeFileAtomically(*path, QByteArray::fromStdString(*text + '\n'))) return std::nullopt;
  return path;
}
