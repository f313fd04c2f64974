#pragma once
// The system check's JSON report: the measured values, the settings in force
// and the survey as it stood when the check started, saved where the user
// chooses.
#include "syscheck/check_result.h"
#include "syscheck/check_survey.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

inline constexpr const char* checkReportVersion = "1.0";

// The piece length as the report writes it: the number the whole text spells
// (C locale; whole numbers as integers), 0 for anything else, a leading or
// trailing blank included.
nlohmann::json surveyDurationValue(const QString& text);

// The survey's twelve answers under their report keys.
nlohmann::json surveyDictionary(const TALVENCheckSurvey& survey);

// The whole report: "created" (`created` in UTC, ISO 8601), "measured",
// "settings", "survey" and the version. Numbers measured in fractions are
// rounded half away from zero; the error field is not written. Any thread.
nlohmann::json systemCheckJSON(const TALVENCheckResult& result, const TALVENCheckSurvey& survey,
                               const QDateTime& created = QDateTime::currentDateTimeUtc());

// Asks where to save "talven_system_check.json" and writes the report there,
// pretty-printed with sorted keys, atomically. The saved file's path; none
// when the user cancels, the report cannot be JSON text or the write fails.
// Shows no message. Main thread only (a modal panel).
std::optional<QString> saveSystemCheckJSON(const TALVENCheckResult& result, const TALVENCheckSurvey& survey);
