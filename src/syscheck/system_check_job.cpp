#include "syscheck/system_check_job.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "platform/dispatch.h"
#include "syscheck/check_report_json.h"

#include <QPointer>

SystemCheckJob::SystemCheckJob(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

bool SystemCheckJob::start(const TALVENCheckSurvey& survey) {
  if (running_) return false;
  TALVENAlert alert;
  alert.message = talvenLocalized(QStringLiteral("check_alert_title"));
  alert.informativeText =
      talvenLocalizedFormat(QStringLiteral("check_alert_body"), {hooks_.outputChannels ? hooks_.outputChannels() : 0});
  alert.buttons = {talvenLocalized(QStringLiteral("check_alert_start")),
                   talvenLocalized(QStringLiteral("check_alert_cancel"))};
  alert.escapeButton = 1;
  if (talvenDialogs().runAlert(alert) != 0) return false;

  running_ = true;
  res_.reset();
  jsonURL_.reset();
  Q_EMIT changed();

  QPointer<SystemCheckJob> self(this);
  dispatchGlobal([self, survey, steps = hooks_.steps()] {
    const TALVENCheckResult result = runSystemCheck(
        [self](const TALVENCheckPhase& phase) {
          dispatchMain([self, phase] {
            if (self) self->progress(phase);
          });
        },
        steps);
    dispatchMain([self, result, survey] {
      if (self) self->finish(result, survey);
    });
  });
  return true;
}

void SystemCheckJob::progress(const TALVENCheckPhase& phase) {
  pct_ = phase.fraction;
  const QString key = QString::fromStdString(phase.key);
  phase_ = phase.count >= 0 ? talvenLocalizedFormat(key, {qlonglong(phase.count)}) : talvenLocalized(key);
  Q_EMIT changed();
}

void SystemCheckJob::finish(const TALVENCheckResult& result, const TALVENCheckSurvey& survey) {
  res_ = result;
  running_ = false;
  Q_EMIT changed();
  jsonURL_ = saveSystemCheckJSON(result, survey);
  Q_EMIT changed();
}
