#pragma once
// Raising the process's limit on open file descriptors at start-up: large
// projects stream many files at once. The system calls sit behind a seam so
// that tests can hand in any pair of limits.
#include <cstdint>
#include <functional>
#include <optional>

struct OpenFileLimits {
  uint64_t soft = 0;
  uint64_t hard = 0;  // RLIM_INFINITY when unlimited
};

struct OpenFileLimitCalls {
  std::function<std::optional<OpenFileLimits>()> read;  // none when the read fails
  std::function<void(const OpenFileLimits&)> write;     // its outcome is not acted on
};

// getrlimit and setrlimit with RLIMIT_NOFILE.
OpenFileLimitCalls systemOpenFileLimitCalls();

// Raises the soft limit to the smaller of the hard limit and 65,536 when it is
// below that; never lowers it and never changes the hard limit. Writes no log line.
void raiseOpenFileLimit(const OpenFileLimitCalls& calls = systemOpenFileLimitCalls());
