#pragma once
// Delayed work of the reaction runtime (a fade-out mute, the end of an
// impulse, a rehearsal's pause): a precise single-shot timer on the main
// thread that does nothing once its context object is gone. Main thread.
#include <QObject>

#include <functional>

// Runs work delay_ms from now (whole milliseconds, saturated) while context lives.
void runOnMainLater(QObject* context, double delay_ms, std::function<void()> work);
