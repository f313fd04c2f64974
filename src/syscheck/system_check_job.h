#pragma once
// The running system check as the program holds it, apart from any window:
// one per application, so a check runs on after its window closes, still
// offers to save its report, and a window opened meanwhile shows it. Main
// thread only; the check itself runs on the background pool.
#include "syscheck/check_result.h"
#include "syscheck/check_survey.h"
#include "syscheck/system_check_run.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ToolJobs;

class SystemCheckJob : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    // The runner's steps over the running system, read when a check starts.
    std::function<TALVENSystemCheckSteps()> steps;
    // Channels of the output the probe plays through, for the start alert.
    std::function<int()> outputChannels;
  };

  explicit SystemCheckJob(Hooks hooks, QObject* parent = nullptr);

  bool running() const { return running_; }
  double pct() const { return pct_; }
  const QString& phase() const { return phase_; }
  const std::optional<TALVENCheckResult>& res() const { return res_; }
  const std::optional<QString>& jsonURL() const { return jsonURL_; }

  // Asks to start (the alert names the output's channels); on "start" clears
  // the last result and report, runs the check with this survey and, when it
  // ends, offers to save the report. False when the user cancels or a check
  // already runs.
  bool start(const TALVENCheckSurvey& survey);

 Q_SIGNALS:
  void changed();

 private:
  void progress(const TALVENCheckPhase& phase);
  void finish(const TALVENCheckResult& result, const TALVENCheckSurvey& survey);

  Hooks hooks_;
  ToolJobs* jobs_;
  bool running_ = false;
  double pct_ = 0;
  QString phase_;
  std::optional<TALVENCheckResult> res_;
  std::optional<QString> jsonURL_;
};
