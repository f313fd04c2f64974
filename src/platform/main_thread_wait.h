#pragma once
// Runs work on the main thread and waits for it, from a job's thread (at once
// when already there). The main thread must never wait for that job.
#include <QCoreApplication>
#include <QMetaObject>

#include "platform/dispatch.h"

template <typename Work>
void waitForMainThread(Work&& work) {
  if (isMainThread())
    work();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Work>(work), Qt::BlockingQueuedConnection);
}
