#pragma once
// A program killed while it writes, with no clean-up of its own: a helper test
// of the same executable (a DISABLED_ test, which a plain run skips) runs in a
// child process that dies by SIGKILL the moment its writes pass a file size,
// that is at a known point of a long write. Header only.
#include <csignal>
#include <cstdint>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testenv {

// In the helper: from now on a write that would make a file longer than
// `bytes` kills this process with SIGKILL instead.
inline bool dieBySigkillPastFileSize(uint64_t bytes) {
  std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// In the test: runs the helper `testName` ("Suite.DISABLED_Name") of this
// executable in a child with this process's environment and waits for it.
// True when the child died by SIGKILL.
inline bool runKilledHelper(const std::string& testName) {
  const std::string filter = "--gtest_filter=" + testName;
  const char* argv[] = {"/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace testenv
