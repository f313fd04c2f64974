/*
 * Puts work behind a one-shot Qt timer, capping the wait at INT_MAX milliseconds before the cast
 * to int.
 */
#include "react/main_later.h"

#include "react/sample_clock.h"

#include <QTimer>
#include <algorithm>
#include <climits>

void runOnMainLater(QObject* context, double delay_ms, std::function<void()> work) {
  const auto ms = static_cast<int>(std::min<int64_t>(wholeMillis(delay_ms), INT_MAX));
  QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(work));
}
