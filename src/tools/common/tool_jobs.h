#pragma once
// The run token of a tool pane's model and the one way its jobs run: the work
// gets copies of its inputs and runs on the background pool; its progress and
// its result hop to the main thread and reach the pane only while the model
// (the token's owner) lives and the job is the newest one started. Starting a
// job, or renewing the token (a new file, "clear"), leaves every job started
// before without a say: its progress and result are dropped. A job whose
// token was renewed while it ran, with no job started after it, hands its
// result to `superseded` instead (when given), so the pane can end its busy
// state without showing the result. Main thread, except the work and its
// progress function.
#include "platform/dispatch.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// How a job reports: a text and the fraction done, 0 … 1. Any thread.
using ToolProgress = std::function<void(const QString& text, double fraction)>;

class ToolJobs : public QObject {
  Q_OBJECT
 public:
  explicit ToolJobs(QObject* owner) : QObject(owner) {}

  // The token now; each start and each renew raises it.
  uint64_t generation() const { return generation_; }
  // Jobs started so far publish nothing any more.
  void renew() { ++generation_; }

  // Runs work(progress) on the pool and hands its result to done on the main
  // thread; progress reports reach onProgress there.
  template <class Result>
  void run(std::function<Result(const ToolProgress& progress)> work, std::function<void(Result result)> done,
           std::function<void(const QString& text, double fraction)> onProgress = {},
           std::function<void(Result result)> superseded = {}) {
    renew();
    const uint64_t token = generation_;
    const uint64_t job = ++started_;
    const QPointer<ToolJobs> self(this);
    ToolProgress progress = [self, token, onProgress](const QString& text, double fraction) {
      if (!onProgress) return;
      dispatchMain([self, token, onProgress, text, fraction] {
        if (self && self->generation_ == token) onProgress(text, fraction);
      });
    };
    dispatchGlobal([self, token, job, work = std::move(work), done = std::move(done), progress = std::move(progress),
                    superseded = std::move(superseded)] {
      auto result = std::make_shared<Result>(work(progress));
      dispatchMain([self, token, job, done, superseded, result] {
        if (!self) return;
        if (self->generation_ == token)
          done(std::move(*result));
        else if (superseded && self->started_ == job)
          superseded(std::move(*result));
      });
    });
  }

 private:
  uint64_t generation_ = 0;
  uint64_t started_ = 0;  // jobs started so far
};
