/*
 * Turns each step's own fraction into the whole job's by adding up the shares in next_.
 */
#include "app/job_stages.h"

#include <utility>

JobStages::JobStages(JobReporting report, QString titleKey)
    : report_(std::move(report)), titleKey_(std::move(titleKey)) {}

std::function<void(double fraction)> JobStages::stage(double share, const QString& textKey) {
  const double begin = next_;
  next_ += share;
  // Captures by value, so the function may outlive this object. After a stage of 0.25, a stage of
  // 0.5 that is half done reports 0.5.
  return [report = report_, textKey, begin, share](double fraction) {
    report(JobReport{textKey, begin + share * fraction, textKey.isEmpty()});
  };
}

void JobStages::show(const QString& textKey) const { report_(JobReport{textKey, std::nullopt, false}); }

void JobStages::reach(double fraction) {
  next_ = fraction;
  report_(JobReport{QString(), fraction, false});
}
