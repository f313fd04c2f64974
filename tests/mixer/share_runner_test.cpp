// The share runner: waiting runs run every index once with their own task and
// context; runs that may be taken over never wait for a helper, give every
// index exactly one counted result in a lane nobody else writes, and keep a
// late helper's lane and arguments apart until it gives them back.
#include "mixer/share_runner.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace share_runner_test {
namespace {

struct Hits {
  std::array<std::atomic<int>, 16> hits{};
};

void count(void* context, size_t index) noexcept {
  static_cast<Hits*>(context)->hits[index].fetch_add(1, std::memory_order_relaxed);
}

TEST(ShareRunner, EveryIndexOfEveryRunRunsOnceWithThatRunsContext) {
  TALVENShareRunner runner(3, "test.share.", {});
  ASSERT_EQ(runner.helperCount(), 3);
  std::array<Hits, 2> runs;
  for (int r = 0; r < 20'000; ++r) {
    Hits& run = runs[size_t(r % 2)];
    for (auto& hit : run.hits) hit.store(0, std::memory_order_relaxed);
    const size_t n = r % 2 == 0 ? 2 : 16;
    runner.run(n, &count, &run);
    for (size_t i = 0; i < run.hits.size(); ++i)
      ASSERT_EQ(run.hits[i].load(std::memory_order_relaxed), i < n ? 1 : 0) << "run " << r << " index " << i;
  }
}

// Lanes as the caller keeps them: plain memory, so that two writers of one
// lane at a time are a race the thread sanitizer reports.
struct LaneTable {
  explicit LaneTable(int lanes) : value(size_t(lanes)) {}
  std::vector<uint64_t> value;
  // While armed, the first helper to enter an index waits there until the gate opens.
  std::atomic<bool> armed{false};
  // Every index takes a while, so that helpers wake in time to claim some.
  std::atomic<bool> slow{false};
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  uint64_t stalledRun = 0;  // the run of the index the helper waits in
  // Helpers pause now and then inside an index, so that owners take some over.
  std::atomic<bool> dawdle{false};
};

struct RunArgs {
  uint64_t run;
};

uint64_t resultOf(uint64_t run, size_t index) { return run * 1'000 + index; }

void writeLane(void* context, const void* args, size_t index, int lane, int helper) noexcept {
  auto* table = static_cast<LaneTable*>(context);
  const uint64_t run = static_cast<const RunArgs*>(args)->run;
  if (table->slow.load(std::memory_order_relaxed)) std::this_thread::sleep_for(std::chrono::microseconds(20));
  if (helper >= 0 && table->armed.exchange(false)) {
    std::unique_lock lock(table->mutex);
    table->stalledRun = run;
    table->changed.notify_all();
    table->changed.wait(lock, [&] { return table->open; });
  }
  if (helper >= 0 && table->dawdle.load(std::memory_order_relaxed) && (run + index) % 7 == 0)
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  table->value[size_t(lane)] = resultOf(run, index);
}

bool sameRun(const void* args, const void* probe) noexcept {
  return static_cast<const RunArgs*>(args)->run == *static_cast<const uint64_t*>(probe);
}

template <typename Done>
bool eventually(Done done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(ShareRunner, RunsTakenOverGiveEachIndexOneResultWhateverTheHelpersDo) {
  constexpr size_t maxIndices = 12;
  TALVENShareRunner runner(3, "test.take.", {}, 0, {maxIndices, sizeof(RunArgs)});
  ASSERT_EQ(runner.laneCount(), int(maxIndices) + 6);
  LaneTable table(runner.laneCount());
  table.dawdle = true;
  for (uint64_t r = 1; r <= 20'000; ++r) {
    const size_t n = r % 3 == 0 ? 2 : maxIndices;
    const RunArgs args{r};
    runner.runTakingOver(n, &writeLane, &table, &args);
    std::vector<bool> seen(table.value.size(), false);
    for (size_t i = 0; i < n; ++i) {
      const int lane = runner.resultLane(i);
      ASSERT_FALSE(seen[size_t(lane)]) << "two indices share lane " << lane;
      seen[size_t(lane)] = true;
      ASSERT_EQ(table.value[size_t(lane)], resultOf(r, i)) << "run " << r << " index " << i;
    }
  }
  table.dawdle = false;
  EXPECT_TRUE(eventually([&] { return runner.lateHelpers() == 0; }));
}

// A helper held inside its index: the run ends without it, with the owner's
// result; the late helper keeps its lane and arguments until it is let go,
// and the runs in between never touch them.
TEST(ShareRunner, ARunNeverWaitsForAHelperStalledInsideItsIndex) {
  constexpr size_t maxIndices = 8;
  TALVENShareRunner runner(2, "test.stall.", {}, 0, {maxIndices, sizeof(RunArgs)});
  LaneTable table(runner.laneCount());
  table.slow = true;
  table.armed = true;
  table.open = false;
  // Opens the gate before the runner joins its helpers, however the test ends.
  const struct Opener {
    LaneTable& table;
    ~Opener() {
      {
        std::lock_guard lock(table.mutex);
        table.open = true;
      }
      table.changed.notify_all();
    }
  } opener{table};

  // Runs go on until a helper has claimed an index, each complete and right.
  uint64_t stalledRun = 0;
  for (uint64_t r = 1; stalledRun == 0 && r < 100'000; ++r) {
    const RunArgs args{r};
    runner.runTakingOver(maxIndices, &writeLane, &table, &args);
    for (size_t i = 0; i < maxIndices; ++i) ASSERT_EQ(table.value[size_t(runner.resultLane(i))], resultOf(r, i));
    std::lock_guard lock(table.mutex);
    stalledRun = table.stalledRun;
  }
  ASSERT_NE(stalledRun, 0u) << "no helper ever claimed an index";
  EXPECT_GE(runner.lateHelpers(), 1);
  EXPECT_TRUE(runner.heldRunMatches(&sameRun, &stalledRun));

  for (uint64_t r = 100'000; r < 100'200; ++r) {
    const RunArgs args{r};
    runner.runTakingOver(maxIndices, &writeLane, &table, &args);
    for (size_t i = 0; i < maxIndices; ++i) ASSERT_EQ(table.value[size_t(runner.resultLane(i))], resultOf(r, i));
    EXPECT_TRUE(runner.heldRunMatches(&sameRun, &stalledRun)) << "the stalled run's arguments are kept";
  }
  EXPECT_GE(runner.takenOver(), 1);

  {
    std::lock_guard lock(table.mutex);
    table.open = true;
  }
  table.changed.notify_all();
  ASSERT_TRUE(eventually([&] { return runner.lateHelpers() == 0; }));
  EXPECT_FALSE(runner.heldRunMatches(&sameRun, &stalledRun));
}

}  // namespace

}  // namespace share_runner_test
