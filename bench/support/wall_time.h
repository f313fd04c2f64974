#pragma once
// Wall-clock timing for benchmarks that run their own rounds beside a peer's
// and report the median. Header only.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace benchsupport {

inline double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

template <typename Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The calling thread's CPU time (user and system) the work took: what a busy
// machine's preemption adds to the wall time does not count.
template <typename Work>
double threadSecondsOf(Work work) {
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  const double start = now();
  work();
  return now() - start;
}

}  // namespace benchsupport
