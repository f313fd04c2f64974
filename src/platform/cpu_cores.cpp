#include "platform/cpu_cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kCgroupRoot = "/sys/fs/cgroup";

// Calls take(cpu) for every processor of a kernel processor list; false when it does not parse.
template <class Take>
bool forEachProcessor(std::string_view list, Take take) {
  while (!list.empty() && (list.back() == '\n' || list.back() == ' ')) list.remove_suffix(1);
  if (list.empty()) return false;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view range = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    const size_t dash = range.find('-');
    const std::string_view firstText = range.substr(0, dash);
    const std::string_view lastText = dash == std::string_view::npos ? firstText : range.substr(dash + 1);
    int first = 0;
    int last = 0;
    const auto a = std::from_chars(firstText.data(), firstText.data() + firstText.size(), first);
    const auto b = std::from_chars(lastText.data(), lastText.data() + lastText.size(), last);
    if (firstText.empty() || lastText.empty() || a.ec != std::errc{} || b.ec != std::errc{} ||
        a.ptr != firstText.data() + firstText.size() || b.ptr != lastText.data() + lastText.size() ||
        last < first || first < 0)
      return false;
    for (int cpu = first; cpu <= last; ++cpu) take(cpu);
  }
  return true;
}

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return file ? text.str() : std::string();
}

// The least quota of the cgroup at `path` below `mount` and of its ancestors,
// read by `quotaAt` from a folder; 0 when none has one.
template <class QuotaAt>
int leastQuota(const std::string& mount, std::string path, QuotaAt quotaAt) {
  int least = 0;
  for (;;) {
    const int quota = quotaAt(mount + path);
    if (quota > 0) least = least > 0 ? std::min(least, quota) : quota;
    if (path.empty() || path == "/") return least;
    const size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
}

// The CPU quota of this process's cgroups in processors; 0 when none is set.
// cgroup v2 names its one hierarchy in a line "0::<path>", v1 the cpu
// controller's in a line "<n>:<controllers>:<path>" whose controllers include "cpu".
int cgroupQuotaProcessors() {
  std::istringstream lines(fileText("/proc/self/cgroup"));
  int least = 0;
  const auto keep = [&least](int quota) {
    if (quota > 0) least = least > 0 ? std::min(least, quota) : quota;
  };
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      keep(leastQuota(kCgroupRoot, path, [](const std::string& folder) {
        return quotaProcessorsOfCpuMax(fileText(folder + "/cpu.max"));
      }));
      continue;
    }
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');)
      if (name == "cpu")
        keep(leastQuota(std::string(kCgroupRoot) + "/cpu", path, [](const std::string& folder) {
          long long quota = 0, period = 0;
          std::istringstream(fileText(folder + "/cpu.cfs_quota_us")) >> quota;
          std::istringstream(fileText(folder + "/cpu.cfs_period_us")) >> period;
          return quotaProcessors(quota, period);
        }));
  }
  return least;
}

// The calling thread's affinity mask; false when the system does not say
// (more processors than a cpu_set_t holds).
bool affinity(cpu_set_t& set) {
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0;
}

int heldToQuota(int count) {
  const int quota = cgroupQuotaProcessors();
  return std::max(quota > 0 ? std::min(count, quota) : count, 1);
}

}  // namespace

int activeProcessorCount() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}

int usableProcessorCount() {
  cpu_set_t set;
  return heldToQuota(affinity(set) ? CPU_COUNT(&set) : activeProcessorCount());
}

int countProcessorList(std::string_view list) {
  int count = 0;
  return forEachProcessor(list, [&count](int) { ++count; }) ? count : 0;
}

int quotaProcessors(long long quota_us, long long period_us) {
  if (quota_us <= 0 || period_us <= 0) return 0;
  return int(std::min<long long>((quota_us + period_us - 1) / period_us, 1 << 20));
}

int quotaProcessorsOfCpuMax(std::string_view cpuMax) {
  std::istringstream words{std::string(cpuMax)};
  std::string quota;
  long long period = 0;
  if (!(words >> quota >> period) || quota == "max") return 0;
  long long microseconds = 0;
  const auto read = std::from_chars(quota.data(), quota.data() + quota.size(), microseconds);
  if (read.ec != std::errc{} || read.ptr != quota.data() + quota.size()) return 0;
  return quotaProcessors(microseconds, period);
}

int performanceCoreCount() {
  const int count = countProcessorList(fileText("/sys/devices/cpu_core/cpus"));
  return count > 0 ? count : activeProcessorCount();
}

int usablePerformanceCoreCount() {
  cpu_set_t set;
  if (!affinity(set)) return usableProcessorCount();
  int count = 0;
  const bool hybrid = forEachProcessor(fileText("/sys/devices/cpu_core/cpus"), [&](int cpu) {
    if (cpu < CPU_SETSIZE && CPU_ISSET(cpu, &set)) ++count;
  });
  return hybrid && count > 0 ? heldToQuota(count) : usableProcessorCount();
}
