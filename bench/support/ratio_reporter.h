#pragma once
// A console reporter that also keeps each benchmark's wall and CPU time per iteration,
// so that a benchmark program can print its figure against a peer's measured in
// the same run. Header only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
        seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        cpuSeconds_[run.run_name.function_name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds of one iteration of the named benchmark; NaN when it did not run.
  double secondsOf(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? NAN : found->second;
  }
  // CPU seconds of one iteration (the process's, where the benchmark measures
  // them so); NaN when it did not run.
  double cpuSecondsOf(const std::string& name) const {
    const auto found = cpuSeconds_.find(name);
    return found == cpuSeconds_.end() ? NAN : found->second;
  }
  // Ours over the peer's time; NaN when either did not run.
  double ratio(const std::string& ours, const std::string& peer) const { return secondsOf(ours) / secondsOf(peer); }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> cpuSeconds_;
};

}  // namespace benchsupport
