// The start-up's raise of the open-file limit, fed through its seam.
#include "app/open_file_limit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace open_file_limit_test {
namespace {

constexpr uint64_t unlimited = RLIM_INFINITY;

// One row of the table: the limits the system starts with, whether it refuses a change, the
// request expected and the soft limit left at the end.
struct LimitCase {
  const char* name;
  OpenFileLimits before;
  bool refuse;                         // the system refuses the set
  std::optional<OpenFileLimits> asked;  // what is asked of setrlimit, if anything
  uint64_t softAfter;
};

TEST(OpenFileLimit, RaisesTheSoftLimitTowardsTheHardOneButNeverLowersIt) {
  // The request is the smaller of 65536 and the hard limit, and it is made only if it is above the
  // present soft limit: a hard limit of 10240 caps it, while 100000 already lies higher and is
  // left alone.
  const LimitCase cases[] = {
      {"256 of unlimited", {256, unlimited}, false, OpenFileLimits{65536, unlimited}, 65536},
      {"256 of 10,240", {256, 10240}, false, OpenFileLimits{10240, 10240}, 10240},
      {"100,000 of unlimited", {100000, unlimited}, false, std::nullopt, 100000},
      {"already at the target", {65536, unlimited}, false, std::nullopt, 65536},
      {"refused", {256, unlimited}, true, OpenFileLimits{65536, unlimited}, 256},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands in for the system's own limits: the read returns it, and the set changes it unless
    // the case refuses.
    OpenFileLimits current = c.before;
    std::optional<OpenFileLimits> asked;
    raiseOpenFileLimit({[&] { return std::optional<OpenFileLimits>(current); },
                        [&](const OpenFileLimits& limits) {
                          asked = limits;
                          if (!c.refuse) current = limits;
                        }});
    // Must stop the test on a mismatch, because the lines below read c.asked.
    ASSERT_EQ(asked.has_value(), c.asked.has_value());
    if (asked) {
      EXPECT_EQ(asked->soft, c.asked->soft);
      EXPECT_EQ(asked->hard, c.asked->hard);
    }
    EXPECT_EQ(current.soft, c.softAfter);
    EXPECT_EQ(current.hard, c.before.hard);
  }
}

TEST(OpenFileLimit, AFailedReadSetsNothing) {
  bool asked = false;
  // An empty read means the limits are unknown, so there is nothing to raise from and the set must
  // not be called.
  raiseOpenFileLimit({[] { return std::optional<OpenFileLimits>(); }, [&](const OpenFileLimits&) { asked = true; }});
  EXPECT_FALSE(asked);
}

}  // namespace

}  // namespace open_file_limit_test
