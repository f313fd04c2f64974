#include "platform/system_info.h"

#include <QString>
#include <QSysInfo>

#include <fstream>
#include <iterator>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The text of a small kernel file up to its first NUL or line end, trimmed;
// empty when it cannot be read.
std::string firstLine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  text = text.substr(0, text.find_first_of(std::string("\0\n", 2)));
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string{} : text.substr(first, last - first + 1);
}

}  // namespace

std::string hardwareModel(const std::string& root) {
  const std::string base = root.ends_with('/') ? root : root + "/";
  const std::string vendor = firstLine(base + "sys/class/dmi/id/sys_vendor");
  const std::string product = firstLine(base + "sys/class/dmi/id/product_name");
  if (!product.empty()) return vendor.empty() || product.starts_with(vendor) ? product : vendor + " " + product;
  if (std::string model = firstLine(base + "proc/device-tree/model"); !model.empty()) return model;
  return "unknown";
}

std::string operatingSystemVersion() {
  std::string text = QSysInfo::prettyProductName().toStdString();
  utsname kernel{};
  if (uname(&kernel) == 0) text += std::string(", ") + kernel.sysname + " " + kernel.release;
  return text;
}

uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}
