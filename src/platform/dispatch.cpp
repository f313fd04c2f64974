#include "platform/dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

void dispatchMain(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // no event loop exists: nothing could ever run it
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void dispatchGlobal(std::function<void()> fn) {
  QThreadPool::globalInstance()->start(std::move(fn));
}

void concurrentPerform(size_t count, const std::function<void(size_t index)>& fn) {
  if (count == 0) return;
  // Helpers that start after every index is taken find nothing to do and leave;
  // they only reach fn through an index they took, while the caller still waits.
  struct Shared {
    const std::function<void(size_t)>* fn;
    size_t count;
    std::atomic<size_t> next{0};
    size_t done = 0;  // under mutex
    std::mutex mutex;
    std::condition_variable allDone;
  };
  auto shared = std::make_shared<Shared>();
  shared->fn = &fn;
  shared->count = count;
  auto work = [](Shared& s) {
    size_t finished = 0;
    for (size_t i; (i = s.next.fetch_add(1, std::memory_order_relaxed)) < s.count; ++finished) (*s.fn)(i);
    if (finished == 0) return;
    std::lock_guard lock(s.mutex);
    s.done += finished;
    if (s.done == s.count) s.allDone.notify_all();
  };
  // One thread of the pool stays free: Qt paints large fills and converts
  // images on the same global pool and waits for it on the main thread, so a
  // long run on every thread would stall painting (on a two-core machine the
  // pool has two threads), and a run waiting for the main thread would never end.
  QThreadPool* pool = QThreadPool::globalInstance();
  const size_t helpers = std::min(count - 1, static_cast<size_t>(std::max(pool->maxThreadCount() - 1, 0)));
  for (size_t h = 0; h < helpers; ++h) pool->start([shared, work] { work(*shared); });
  work(*shared);
  std::unique_lock lock(shared->mutex);
  shared->allDone.wait(lock, [&] { return shared->done == shared->count; });
}

bool isMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
  std::thread thread;
};

SerialQueue::SerialQueue(const QString& name) : state_(std::make_unique<State>()) {
  State* s = state_.get();
  const QByteArray threadName = name.toUtf8().left(15);  // the kernel keeps 15 bytes
  s->thread = std::thread([s, threadName] {
    pthread_setname_np(pthread_self(), threadName.constData());
    std::unique_lock lock(s->mutex);
    for (;;) {
      s->wake.wait(lock, [s] { return s->stopping || !s->tasks.empty(); });
      if (s->tasks.empty()) return;
      auto task = std::move(s->tasks.front());
      s->tasks.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_one();
  state_->thread.join();
}

void SerialQueue::async(std::function<void()> fn) {
  {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(fn));
  }
  state_->wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& fn) {
  std::mutex doneMutex;
  std::condition_variable doneWake;
  bool done = false;
  async([&] {
    fn();
    std::lock_guard lock(doneMutex);
    done = true;
    doneWake.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneWake.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == state_->thread.get_id(); }
