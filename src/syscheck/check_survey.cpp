/*
 * Holds the values behind the survey's pickers, derives their label keys and tests whether the
 * required answers are there.
 */
#include "syscheck/check_survey.h"

#include "core/text_trim.h"

const QStringList& rigChoices() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. checkReportText compares with "other" literally.
  static const QStringList choices{"5.1.4", "7.1.4", "7.1.6", "9.1.6", "22.2", "other"};
  return choices;
}

const QStringList& storageValues() {
  static const QStringList values{"internal", "tb5", "tb34", "usb", "net10", "net1", "unknown"};
  return values;
}

const QStringList& useCaseChoices() {
  static const QStringList choices{"installation", "live", "post", "broadcast", "research", "other"};
  return choices;
}

const QStringList& timeframeChoices() {
  static const QStringList choices{"now", "3m", "6m", "12m"};
  return choices;
}

const QStringList& slowStorageValues() {
  // Spelled exactly as in storageValues; a value renamed there must change here too.
  static const QStringList values{"net10", "net1", "usb", "unknown"};
  return values;
}

QString storageLabelKey(const QString& storage) { return QStringLiteral("sv_st_") + storage; }
QString useCaseLabelKey(const QString& useCase) { return QStringLiteral("sv_uc_") + useCase; }
QString timeframeLabelKey(const QString& timeframe) { return QStringLiteral("sv_tf_") + timeframe; }

bool surveyRequiredFilled(const TALVENCheckSurvey& survey) {
  // Trimming serves only this test and the stored texts stay as typed. The form of the e-mail
  // address is not checked.
  return !trimmedSpacesAndTabs(survey.company).isEmpty() && !trimmedSpacesAndTabs(survey.contact).isEmpty();
}
