/*
 * Stands between one window and the shared job: the job's state is passed through unchanged, while
 * the survey lives here and is handed over when a check starts. Only a reference to the job is
 * kept, so the job must outlive the model.
 */
#include "syscheck/system_check_model.h"

#include "core/audio_loaded.h"
#include "core/reveal.h"
#include "syscheck/check_report_text.h"
#include "syscheck/system_check_job.h"

SystemCheckModel::SystemCheckModel(SystemCheckJob& job, QObject* parent) : QObject(parent), job_(job) {
  // Signal is chained to signal, so job changes and survey edits reach the window the same way.
  connect(&job_, &SystemCheckJob::changed, this, &SystemCheckModel::changed);
}

bool SystemCheckModel::running() const { return job_.running(); }
double SystemCheckModel::pct() const { return job_.pct(); }
const QString& SystemCheckModel::phase() const { return job_.phase(); }
const std::optional<TALVENCheckResult>& SystemCheckModel::res() const { return job_.res(); }
const std::optional<QString>& SystemCheckModel::jsonURL() const { return job_.jsonURL(); }

void SystemCheckModel::setSurvey(const TALVENCheckSurvey& survey) {
  survey_ = survey;
  Q_EMIT changed();
}

bool SystemCheckModel::storageWarning() const { return slowStorageValues().contains(survey_.storage); }

bool SystemCheckModel::needsRestart() const { return audioLoadedSinceLaunch.load(); }

bool SystemCheckModel::canRun() const { return !running() && !needsRestart() && surveyRequiredFilled(survey_); }

void SystemCheckModel::startSystemCheck() {
  // The conditions are tested again here, so a call at the wrong moment does nothing; a cancelled
  // alert goes unreported too.
  if (canRun()) job_.start(survey_);
}

void SystemCheckModel::reveal() const {
  if (jsonURL()) revealInFinder(*jsonURL());
}

void SystemCheckModel::mail() const { mailCheckReport(res(), survey_, jsonURL()); }
