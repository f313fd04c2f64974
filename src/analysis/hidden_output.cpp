#include "analysis/hidden_output.h"

#include "analysis/folder_files.h"
#include "platform/rename_no_replace.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

HiddenOutput::HiddenOutput(const std::string& folder, const std::string& extension) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::path(folder) / (".talven-partial-" + std::to_string(getpid()) + "-" +
                                         std::to_string(counter.fetch_add(1)) + extension);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      path_ = candidate.string();
    } else if (errno != EEXIST) {
      break;
    }
  }
}

HiddenOutput::~HiddenOutput() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::optional<std::string> HiddenOutput::publish(const std::string& wanted) {
  for (int attempt = 0; attempt < 1000 && !path_.empty(); ++attempt) {
    const std::string target = uniqueFileURL(wanted);
    if (renameNoReplace(path_, target)) {
      path_.clear();
      return target;
    }
    if (errno != EEXIST) break;
  }
  return std::nullopt;
}
