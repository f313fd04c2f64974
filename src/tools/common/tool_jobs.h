#pragma once
// The run token of a tool pane's model and the one way its jobs run: the work
// gets copies of its inputs and runs on the background pool; its progress and
// its result hop to the main thread and reach the pane only while the model
// (the token's owner) lives and the job is the newest one started. Starting a
// job, or renewing the token (a new file, "clear"), leaves every job started
// before without a say: its progress and result are dropped. Main thread,
// except the work and its progress function.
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
           std::function<void(const QString& text, double fraction)> onProgress = {}) {
    renew();
    const uint64_t token = generation_;
    const QPointer<ToolJobs> self(this);
    ToolProgress progress = [self, token, onProgress](const QString& text, double fraction) {
      if (!onProgress) return;
      dispatchMain([self, token, onProgress, text, fraction] {
        if (self && self->generation_ == token) onProgress(text, fraction);
      });
    };
    dispatchGlobal([self, token, work = std::move(work), done = std::move(done), progress = std::move(progress)] {
      auto result = std::make_shared<Result>(work(progress));
      dispatchMain([self, token, done, result] {
        if (self && self->generation_ == token) done(std::move(*result));
      });
    });
  }

 private:
  uint64_t generation_ = 0;
};
