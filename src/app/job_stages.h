#pragma once
// A long job's progress told in steps: each step fills its share of the whole
// job's fraction after the steps before it, so a step's own writer reports
// 0 … 1 and never knows where it sits in the job. A step with a text of its
// own (the object reduction, a black picture) shows that text and leaves the
// remaining time alone, since its pace says little of the whole; a step
// without one keeps the text shown and tells the remaining time. The job's
// thread; the reports travel through the job runner (app/tool_jobs.h) to the
// main thread.
#include <QString>

#include <functional>
#include <optional>

// One report of a staged job. Empty or none: unchanged.
struct JobReport {
  QString textKey;                 // the text to show from now on, as a language key
  std::optional<double> fraction;  // the whole job's fraction done, 0 … 1
  bool remaining = false;          // the remaining time follows the fraction
};

using JobReporting = std::function<void(const JobReport& report)>;

class JobStages {
 public:
  // titleKey: the job's own title, which showTitle brings back.
  JobStages(JobReporting report, QString titleKey);

  // The next step, `share` of the job from where the last one ended; its
  // progress function takes the step's own fraction, 0 … 1.
  std::function<void(double fraction)> stage(double share, const QString& textKey = {});
  // A text from now on; the bar stays where it is.
  void show(const QString& textKey) const;
  void showTitle() const { show(titleKey_); }
  // The bar at `fraction`, where the next step starts; text and remaining time stay.
  void reach(double fraction);

 private:
  JobReporting report_;
  QString titleKey_;
  double next_ = 0;  // where the next step starts
};
