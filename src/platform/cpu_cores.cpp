#include "platform/cpu_cores.h"

#include <charconv>
#include <fstream>
#include <string>
#include <unistd.h>

int activeProcessorCount() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}

int countProcessorList(std::string_view list) {
  while (!list.empty() && (list.back() == '\n' || list.back() == ' ')) list.remove_suffix(1);
  if (list.empty()) return 0;
  int count = 0;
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
        last < first)
      return 0;
    count += last - first + 1;
  }
  return count;
}

int performanceCoreCount() {
  std::ifstream file("/sys/devices/cpu_core/cpus");
  std::string list;
  if (file && std::getline(file, list)) {
    const int count = countProcessorList(list);
    if (count > 0) return count;
  }
  return activeProcessorCount();
}
