#pragma once
// Queues: the main-thread hop, the global background pool and serial queues.
// The main thread is the Qt application thread; callers may be on any thread.
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

// Runs fn later on the main thread (queued, never inline).
void dispatchMain(std::function<void()> fn);

// Runs fn on the shared background pool.
void dispatchGlobal(std::function<void()> fn);

// Runs fn(0) … fn(count − 1) concurrently on the shared background pool, the
// calling thread taking part, and returns when every call has returned. Calls
// must not depend on one another: any of them may run on the caller alone when
// the pool is busy.
void concurrentPerform(size_t count, const std::function<void(size_t index)>& fn);

// True on the Qt application thread.
bool isMainThread();

// A queue that runs its tasks one after another, in order, on one thread of its own.
class SerialQueue {
 public:
  explicit SerialQueue(const QString& name);
  ~SerialQueue();  // runs what is queued, then joins the thread
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> fn);
  // Runs fn on the queue and waits for it; must not be called from the queue itself.
  void sync(const std::function<void()>& fn);
  bool isCurrent() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
