/*
 * Reads the descriptor limits and writes back a higher soft limit where there is room; a failed
 * read changes nothing.
 */
#include "app/open_file_limit.h"

#include <algorithm>
#include <sys/resource.h>

OpenFileLimitCalls systemOpenFileLimitCalls() {
  return {[]() -> std::optional<OpenFileLimits> {
            rlimit limit{};
            if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
            return OpenFileLimits{uint64_t(limit.rlim_cur), uint64_t(limit.rlim_max)};
          },
          [](const OpenFileLimits& limits) {
            const rlimit limit{rlim_t(limits.soft), rlim_t(limits.hard)};
            setrlimit(RLIMIT_NOFILE, &limit);
          }};
}

void raiseOpenFileLimit(const OpenFileLimitCalls& calls) {
  const auto limits = calls.read();
  if (!limits) return;
  // Unsigned comparison: an unlimited hard limit is the largest value.
  const uint64_t target = std::min<uint64_t>(limits->hard, 65536);
  // The hard limit goes back as read.
  if (limits->soft < target) calls.write({target, limits->hard});
}
