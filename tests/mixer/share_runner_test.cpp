// Runs follow each other with no pause, alternating a short and a long count,
// while helpers still look at the run before: every index of every run runs
// exactly once, with that run's task and context.
#include "mixer/share_runner.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace {

struct Hits {
  std::array<std::atomic<int>, 16> hits{};
};

void count(void* context, size_t index) noexcept {
  static_cast<Hits*>(context)->hits[index].fetch_add(1, std::memory_order_relaxed);
}

TEST(ShareRunner, EveryIndexOfEveryRunRunsOnceWithThatRunsContext) {
  for (const auto wait : {TALVENShareRunner::Wait::spin, TALVENShareRunner::Wait::sleep}) {
    SCOPED_TRACE(wait == TALVENShareRunner::Wait::spin ? "spin" : "sleep");
    TALVENShareRunner runner(3, "test.share.", {});
    ASSERT_EQ(runner.helperCount(), 3);
    std::array<Hits, 2> runs;
    for (int r = 0; r < 20'000; ++r) {
      Hits& run = runs[size_t(r % 2)];
      for (auto& hit : run.hits) hit.store(0, std::memory_order_relaxed);
      const size_t n = r % 2 == 0 ? 2 : 16;
      runner.run(n, &count, &run, wait);
      for (size_t i = 0; i < run.hits.size(); ++i)
        ASSERT_EQ(run.hits[i].load(std::memory_order_relaxed), i < n ? 1 : 0) << "run " << r << " index " << i;
    }
  }
}

}  // namespace
