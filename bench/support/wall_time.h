#pragma once
// Wall-clock timing for benchmarks that run their own rounds beside a peer's
// and report the median. Header only.
#include <algorithm>
#include <chrono>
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

}  // namespace benchsupport
