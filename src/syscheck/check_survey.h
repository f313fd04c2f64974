#pragma once
// The user's answers about the planned installation that the system check
// window collects beside its measurements. Free texts, never parsed here.
#include <QString>
#include <QStringList>

struct TALVENCheckSurvey {
  QString company;                       // required
  QString contactName;
  QString contact;                       // e-mail address; required
  QString targetObjects = QStringLiteral("1024");  // no row; only the JSON report reads it
  QString durationMin = QStringLiteral("5");
  QString rig = QStringLiteral("9.1.6");  // one of rigChoices
  QString rigOther;                       // used when rig is "other"
  QString interface;
  QString storage = QStringLiteral("internal");
  QString useCase = QStringLiteral("installation");
  QString useCaseOther;                   // used when useCase is "other"
  QString timeframe = QStringLiteral("3m");
};

// The choice lists, in the order the pickers show them.
const QStringList& rigChoices();
const QStringList& storageValues();
const QStringList& useCaseChoices();
const QStringList& timeframeChoices();
// Storage that raises the storage warning.
const QStringList& slowStorageValues();

// Label keys of the choices: "sv_st_", "sv_uc_" and "sv_tf_" followed by the value.
QString storageLabelKey(const QString& storage);
QString useCaseLabelKey(const QString& useCase);
QString timeframeLabelKey(const QString& timeframe);

// Company and e-mail both hold more than spaces and tabs (line breaks count).
bool surveyRequiredFilled(const TALVENCheckSurvey& survey);
