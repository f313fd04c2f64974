#pragma once
// A program that ends while it works, as a user's would: a helper test of the
// same executable (a DISABLED_ test, which a plain run skips) runs in a child
// process with this process's environment, telling the test how far it got on
// its standard output and reading the test's word to go on from its standard
// input; the test kills it with SIGKILL, lets it end by itself, or has it die
// by SIGKILL the moment its writes pass a file size (at a known point of a
// long write). No clean-up of the child's runs when it is killed.
// Header only.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <poll.h>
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

class HelperChild {
 public:
  // Starts the helper `testName` ("Suite.DISABLED_Name") of this executable.
  explicit HelperChild(const std::string& testName) {
    int out[2], in[2];
    if (::pipe(out) != 0) return;
    if (::pipe(in) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    const std::string filter = "--gtest_filter=" + testName;
    const char* argv[] = {"/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    output_ = out[0];
    input_ = in[1];
  }
  ~HelperChild() {
    if (pid_ > 0) {
      kill();
      wait();
    }
    if (output_ >= 0) ::close(output_);
    if (input_ >= 0) ::close(input_);
  }
  HelperChild(const HelperChild&) = delete;
  HelperChild& operator=(const HelperChild&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads the child's output until a line that begins with `prefix`; false
  // when the output ends first or the line does not come in time.
  bool waitForLine(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (size_t newline; (newline = pending_.find('\n')) != std::string::npos;) {
        const std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        if (line.rfind(prefix, 0) == 0) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd ready{output_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) != 1) return false;
      char bytes[4096];
      const ssize_t got = ::read(output_, bytes, sizeof bytes);
      if (got <= 0) return false;
      pending_.append(bytes, size_t(got));
    }
  }
  // Writes a line to the child's standard input.
  bool send(const std::string& line) {
    const std::string text = line + "\n";
    return input_ >= 0 && ::write(input_, text.data(), text.size()) == ssize_t(text.size());
  }
  void kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  // Waits for the child's end; its status as waitpid gives it (-1 when there is no child).
  int wait() {
    int status = -1;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
  std::string pending_;
};

// Runs the helper to its end; true when it died by SIGKILL.
inline bool runKilledHelper(const std::string& testName) {
  HelperChild child(testName);
  const int status = child.wait();
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace testenv
