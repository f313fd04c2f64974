#pragma once
// What one system check window shows and edits: its own survey, fresh with
// each window, and the program's check (running, progress, phase, result and
// saved report) read from the shared job, so that a window opened while a
// check runs shows it. Main thread only.
#include "syscheck/check_result.h"
#include "syscheck/check_survey.h"

#include <QObject>
#include <QString>

#include <optional>

class SystemCheckJob;

class SystemCheckModel : public QObject {
  Q_OBJECT

 public:
  explicit SystemCheckModel(SystemCheckJob& job, QObject* parent = nullptr);

  bool running() const;
  double pct() const;
  const QString& phase() const;
  const std::optional<TALVENCheckResult>& res() const;
  const std::optional<QString>& jsonURL() const;
  const TALVENCheckSurvey& survey() const { return survey_; }

  // Replaces the survey (each text field and picker writes through here).
  void setSurvey(const TALVENCheckSurvey& survey);

  // The storage warning: the survey's storage is a slow one.
  bool storageWarning() const;
  // Audio was loaded in this process; read anew at every call.
  bool needsRestart() const;
  // Nothing runs, no audio was loaded and company and e-mail are filled.
  bool canRun() const;

  // The three buttons.
  void startSystemCheck();
  void reveal() const;
  void mail() const;

 Q_SIGNALS:
  void changed();

 private:
  SystemCheckJob& job_;
  TALVENCheckSurvey survey_;
};
