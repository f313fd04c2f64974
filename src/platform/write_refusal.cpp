#include "platform/write_refusal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string reasonOf(int error) { return std::generic_category().message(error); }

}  // namespace

std::string writeRefusal(const std::string& path) {
  // An existing file is opened as it is, neither made nor cut short.
  if (const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); fd >= 0) {
    ::close(fd);
  } else if (errno != ENOENT) {
    return reasonOf(errno);
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  // A new file of a name of our own shows whether the folder takes one.
  std::string probe = folder + "/.talven-write-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return reasonOf(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  struct statvfs room {};
  if (::statvfs(folder.c_str(), &room) == 0 && room.f_bavail == 0) return reasonOf(ENOSPC);
  return {};
}
