/*
 * Carries one check from the confirming alert to the saved report. The work goes to the job
 * runner, whose phases arrive in progress and whose result arrives in finish; both update the
 * fields and emit changed, so that listeners read them again.
 */
#include "syscheck/system_check_job.h"

#include "app/tool_jobs.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "syscheck/check_report_json.h"

SystemCheckJob::SystemCheckJob(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), jobs_(new ToolJobs(this)) {}

bool SystemCheckJob::start(const TALVENCheckSurvey& survey) {
  if (running_) return false;
  TALVENAlert alert;
  alert.message = talvenLocalized(QStringLiteral("check_alert_title"));
  alert.informativeText =
      talvenLocalizedFormat(QStringLiteral("check_alert_body"), {hooks_.outputChannels ? hooks_.outputChannels() : 0});
  alert.buttons = {talvenLocalized(QStringLiteral("check_alert_start")),
                   talvenLocalized(QStringLiteral("check_alert_cancel"))};
  alert.escapeButton = 1;
  // Index 0 is the start button; any other answer leaves the last result and report untouched.
  if (talvenDialogs().runAlert(alert) != 0) return false;

  running_ = true;
  res_.reset();
  jsonURL_.reset();
  Q_EMIT changed();

  // The steps are fetched before the work is handed over, and the survey is copied, so later edits
  // in a window don't reach this check's report.
  jobs_->runReporting<TALVENCheckResult, TALVENCheckPhase>(
      [steps = hooks_.steps()](const std::function<void(const TALVENCheckPhase&)>& report) {
        return runSystemCheck(report, steps);
      },
      [this, survey](const TALVENCheckResult& result) { finish(result, survey); },
      [this](const TALVENCheckPhase& phase) { progress(phase); });
  return true;
}

void SystemCheckJob::progress(const TALVENCheckPhase& phase) {
  pct_ = phase.fraction;
  const QString key = QString::fromStdString(phase.key);
  // A negative count marks a phase whose text takes no number.
  phase_ = phase.count >= 0 ? talvenLocalizedFormat(key, {qlonglong(phase.count)}) : talvenLocalized(key);
  Q_EMIT changed();
}

void SystemCheckJob::finish(const TALVENCheckResult& result, const TALVENCheckSurvey& survey) {
  res_ = result;
  running_ = false;
  // Announced before saving, so the result can be shown while jsonURL_ is still empty.
  Q_EMIT changed();
  jsonURL_ = saveSystemCheckJSON(result, survey);
  Q_EMIT changed();
}
