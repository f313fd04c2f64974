#pragma once
// The system check's plain text report, mailed to the maker's support address
// as the body of a new message in the user's mail program. Never written to a file.
#include "syscheck/check_result.h"
#include "syscheck/check_survey.h"

#include <QString>
#include <QUrl>

#include <optional>

// The report of a result and the survey as the window holds it now: fixed
// labels, numbers in the C locale, storage, use and timeframe in the user's
// language. With a saved JSON report it ends asking to attach that file.
QString checkReportText(const TALVENCheckResult& result, const TALVENCheckSurvey& survey,
                        const std::optional<QString>& jsonURL);

// "TALVEN System Check — " and the company, "unknown" when it is empty.
QString checkMailSubject(const TALVENCheckSurvey& survey);

// "mailto:" and the maker's support address with the subject and body encoded
// as a mail link's query carries them (mailQueryEncoded).
QUrl checkMailLink(const QString& subject, const QString& body);

// The mail button: reveals the saved JSON report in the file manager (when
// there is one), then opens the mail link. Nothing without a result. Main thread.
void mailCheckReport(const std::optional<TALVENCheckResult>& result, const TALVENCheckSurvey& survey,
                     const std::optional<QString>& jsonURL);
