// Queue semantics the rest of the system relies on: main-thread hops run later on
// the main thread, serial queues keep order and run on their own thread.
#include "platform/dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <vector>

namespace dispatch_test {

TEST(Dispatch, MainHopRunsLaterOnTheMainThread) {
  bool ran = false;
  bool onMain = false;
  dispatchGlobal([&] { dispatchMain([&] { onMain = isMainThread(); ran = true; }); });
  QElapsedTimer timer;
  timer.start();
  while (!ran && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(onMain);
}

TEST(Dispatch, SerialQueueKeepsOrderOffTheMainThread) {
  std::vector<int> order;
  std::atomic<bool> offMain{true};
  {
    SerialQueue queue(QStringLiteral("test.serial"));
    for (int i = 0; i < 100; ++i)
      queue.async([&, i] {
        order.push_back(i);
        if (isMainThread()) offMain = false;
      });
    bool current = false;
    queue.sync([&] { current = queue.isCurrent(); });
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
  }
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(offMain);
}

// Each index runs exactly once, also when every pool thread is busy: the caller
// then does all the work itself instead of waiting for a helper that never comes.
TEST(Dispatch, ConcurrentPerformRunsEveryIndexOnceEvenWithABusyPool) {
  for (const bool poolBusy : {false, true}) {
    SCOPED_TRACE(poolBusy ? "busy pool" : "idle pool");
    std::atomic<bool> release{false};
    std::atomic<int> blocked{0};
    QThreadPool* pool = QThreadPool::globalInstance();
    if (poolBusy)
      for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&] {
          ++blocked;
          while (!release) QThread::msleep(1);
        });
    while (poolBusy && blocked < pool->maxThreadCount()) QThread::msleep(1);
    std::vector<std::atomic<int>> hits(1000);
    concurrentPerform(hits.size(), [&](size_t i) { ++hits[i]; });
    release = true;
    pool->waitForDone();
    for (size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].load(), 1) << i;
  }
  concurrentPerform(0, [](size_t) { FAIL(); });
}

// Work that runs long on the pool leaves one thread to Qt, which paints large
// fills and converts images on the same pool: on a two-core machine the pool
// has two threads, and a run that took both while its calls waited for the
// main thread would hang the painting main thread for good.
TEST(Dispatch, ConcurrentPerformLeavesAPoolThreadForOtherWork) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int before = pool->maxThreadCount();
  pool->setMaxThreadCount(2);
  std::atomic<bool> otherRan{false};
  std::atomic<int> waitedOut{0};
  std::atomic<bool> started{false};
  concurrentPerform(4, [&](size_t) {
    if (!started.exchange(true)) pool->start([&] { otherRan = true; });
    QElapsedTimer timer;
    timer.start();
    while (!otherRan && timer.elapsed() < 5000) QThread::msleep(1);
    if (!otherRan) ++waitedOut;
  });
  pool->waitForDone();
  pool->setMaxThreadCount(before);
  EXPECT_TRUE(otherRan);
  EXPECT_EQ(waitedOut.load(), 0);
}

}  // namespace dispatch_test
