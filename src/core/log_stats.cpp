#include "core/log_stats.h"

#include <ctime>
#include <mutex>

namespace {
std::mutex rtStatusMutex;
std::string& rtStatus() {
  static std::string status = "?";
  return status;
}
}  // namespace

double talvenMediaClock() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string voicePoolRTStatus() {
  std::lock_guard lock(rtStatusMutex);
  return rtStatus();
}

void setVoicePoolRTStatus(std::string status) {
  std::lock_guard lock(rtStatusMutex);
  rtStatus() = std::move(status);
}

void resetStreamingStatistics() noexcept {
  for (auto* counter : {&slowBlockCount, &slowBlockMaxMs, &overBlockCount, &renderGapCount, &renderGapMaxMs,
                        &ringSeamCount, &feedRunCount})
    counter->store(0, std::memory_order_relaxed);
  feedMaxMs.store(0.0, std::memory_order_relaxed);
  feedTotalMs.store(0.0, std::memory_order_relaxed);
}
