#pragma once
// Process-wide streaming statistics: what the render cycle, the voice pool and
// the package streamer count while a streamable package plays, for the mixer's
// status line and the session report. Each counter has one writer and is read
// without a lock; a slightly stale value in a report is acceptable. The render
// thread only adds to these (relaxed atomics, no allocation).
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// Seconds of the monotonic media clock (CLOCK_MONOTONIC). Any thread, real-time safe.
double talvenMediaClock() noexcept;

// Start of the current streaming session on the media clock; 0 = no session.
// Writer: package streamer queue. Readers: session report, main thread.
inline std::atomic<double> streamSessionStart{0.0};

// Writer: render thread. Readers: time driver (main), session report.
inline std::atomic<int64_t> slowBlockCount{0};  // blocks that took more than a quarter of their duration
inline std::atomic<int64_t> slowBlockMaxMs{0};  // longest of those, whole ms
inline std::atomic<int64_t> overBlockCount{0};  // blocks that took longer than their duration
inline std::atomic<int64_t> renderGapCount{0};  // calls more than two block durations after the previous
inline std::atomic<int64_t> renderGapMaxMs{0};  // longest such gap, whole ms

// Writer: package streamer queue. Readers: time driver (main), session report.
inline std::atomic<int64_t> ringSeamCount{0};  // slice seams that left a gap or an overlap
inline std::atomic<int64_t> feedRunCount{0};   // decode-and-write passes done
inline std::atomic<double> feedMaxMs{0.0};     // longest feed run
inline std::atomic<double> feedTotalMs{0.0};   // sum of all feed runs

// Per pool worker 0..15: 0 no worker, 1 joined the output device's workgroup,
// negative: the negated error code of a failed join.
// Writer: pool worker w (cell w). Readers: time driver (main), session report.
inline std::array<std::atomic<int64_t>, 16> workerWorkgroupStates{};

// Short real-time status of the pool workers: promoted "/" all ("?" until known).
// Writer: main thread (pool report). Readers: session report (any thread). Not real-time.
std::string voicePoolRTStatus();
void setVoicePoolRTStatus(std::string status);

// Sets every counter above (not the workgroup states, not the RT status) to zero,
// as a new streaming session does.
void resetStreamingStatistics() noexcept;

// Raises an atomic maximum (the single writer may race only with readers).
template <typename T>
inline void raiseAtomicMax(std::atomic<T>& cell, T value) noexcept {
  T seen = cell.load(std::memory_order_relaxed);
  while (value > seen && !cell.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}
