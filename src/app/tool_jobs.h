#pragma once
// The program's job runner: a run token per owner and the one way a long job
// runs. The work gets copies of its inputs and runs on the background pool;
// its reports and its result hop to the main thread and reach the owner only
// while the owner (the runner's parent) lives and the job is the newest one
// started. Starting a job, or renewing the token (a new file, "clear"), leaves
// every job started before without a say: its reports and result are dropped.
// A job whose token was renewed while it ran, with no job started after it,
// hands its result to `superseded` instead (when given), so the owner can end
// its busy state without showing the result; a job whose owner is gone hands
// it to `orphaned` (when given), for the end that the program needs whoever
// started the job. An owner whose jobs all count (the play tab's scans, covers
// and loads, which run side by side) starts them beside one another instead:
// those have no token, and each one's reports and result reach the owner
// while it lives, the owner judging itself whether a result still fits.
// Main thread, except the work and its report function.
#include "platform/dispatch.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// How a tool's job reports: a text and the fraction done, 0 … 1. Any thread.
using ToolProgress = std::function<void(const QString& text, double fraction)>;

class ToolJobs : public QObject {
  Q_OBJECT
 public:
  explicit ToolJobs(QObject* owner) : QObject(owner) {}

  // The token now; each start and each renew raises it.
  uint64_t generation() const { return generation_; }
  // Jobs started so far publish nothing any more.
  void renew() { ++generation_; }

  // What a job hands on when it does not reach `done`.
  template <class Result>
  struct Ends {
    std::function<void(Result result)> superseded;  // the token renewed, no job started since
    std::function<void(Result result)> orphaned;    // the owner gone
  };

  // Runs work(report) on the pool and hands its result to done on the main
  // thread; each Report the work sends reaches onReport there.
  template <class Result, class Report>
  void runReporting(std::function<Result(const std::function<void(const Report&)>& report)> work,
                    std::function<void(Result result)> done, std::function<void(const Report&)> onReport,
                    Ends<Result> ends = {}) {
    renew();
    const uint64_t token = generation_;
    const uint64_t job = ++started_;
    const QPointer<ToolJobs> self(this);
    std::function<void(const Report&)> report = [self, token, onReport](const Report& value) {
      if (!onReport) return;
      dispatchMain([self, token, onReport, value] {
        if (self && self->generation_ == token) onReport(value);
      });
    };
    dispatchGlobal([self, token, job, work = std::move(work), done = std::move(done), report = std::move(report),
                    ends = std::move(ends)] {
      auto result = std::make_shared<Result>(work(report));
      dispatchMain([self, token, job, done, ends, result] {
        if (!self) {
          if (ends.orphaned) ends.orphaned(std::move(*result));
        } else if (self->generation_ == token) {
          done(std::move(*result));
        } else if (ends.superseded && self->started_ == job) {
          ends.superseded(std::move(*result));
        }
      });
    });
  }

  // Jobs beside one another need no token, so any owner starts them: a job
  // beside the others, work() on the pool, its result to done on the main
  // thread while the owner lives.
  template <class Result>
  static void runBeside(QObject* owner, std::function<Result()> work, std::function<void(Result result)> done) {
    dispatchGlobal([owner = QPointer<QObject>(owner), work = std::move(work), done = std::move(done)] {
      auto result = std::make_shared<Result>(work());
      dispatchMain([owner, done, result] {
        if (owner) done(std::move(*result));
      });
    });
  }
  // A job beside the others that hands back only its reports: each one the
  // work sends reaches onReport on the main thread while the owner lives.
  template <class Report>
  static void reportBeside(QObject* owner, std::function<void(const std::function<void(const Report&)>& report)> work,
                           std::function<void(const Report&)> onReport) {
    std::function<void(const Report&)> report = [owner = QPointer<QObject>(owner), onReport](const Report& value) {
      dispatchMain([owner, onReport, value] {
        if (owner) onReport(value);
      });
    };
    dispatchGlobal([work = std::move(work), report = std::move(report)] { work(report); });
  }
  // A job beside the others whose work keeps its own result (a measurement a
  // cache stores): nothing comes back.
  static void runBeside(std::function<void()> work) { dispatchGlobal(std::move(work)); }

  // A tool's job: runs work(progress) on the pool and hands its result to done
  // on the main thread; progress reports reach onProgress there.
  template <class Result>
  void run(std::function<Result(const ToolProgress& progress)> work, std::function<void(Result result)> done,
           std::function<void(const QString& text, double fraction)> onProgress = {},
           std::function<void(Result result)> superseded = {}, std::function<void(Result result)> orphaned = {}) {
    struct Step {
      QString text;
      double fraction = 0;
    };
    std::function<void(const Step&)> onStep;
    if (onProgress) onStep = [onProgress](const Step& step) { onProgress(step.text, step.fraction); };
    runReporting<Result, Step>(
        [work = std::move(work)](const std::function<void(const Step&)>& report) {
          return work([report](const QString& text, double fraction) { report(Step{text, fraction}); });
        },
        std::move(done), std::move(onStep), Ends<Result>{std::move(superseded), std::move(orphaned)});
  }

 private:
  uint64_t generation_ = 0;
  uint64_t started_ = 0;  // jobs started so far
};
