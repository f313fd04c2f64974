// Processor counts feed the size of the voice worker pool; real-time promotion
// must say truthfully whether the thread really runs in the FIFO class.
#include "platform/cpu_cores.h"
#include "platform/realtime_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <thread>

namespace cpu_cores_test {

TEST(CpuCores, ProcessorListsAreCounted) {
  const std::pair<const char*, int> cases[] = {
      {"0-7", 8}, {"0-3,8-11\n", 8}, {"5", 1}, {"0,2,4-5", 4}, {"", 0}, {"3-1", 0}, {"a-b", 0}, {"0-", 0},
  };
  for (const auto& [list, expected] : cases) {
    SCOPED_TRACE(list);
    EXPECT_EQ(countProcessorList(list), expected);
  }
  EXPECT_GE(performanceCoreCount(), 1);
  EXPECT_LE(performanceCoreCount(), activeProcessorCount());
}

TEST(RealtimeThread, PromotionReportsWhatTheThreadGot) {
  int result = -1;
  int policy = -1;
  std::thread([&] {
    result = promoteThreadToRealtime(70);
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
  }).join();
  if (result == 0)
    EXPECT_EQ(policy, SCHED_FIFO);
  else
    EXPECT_NE(policy, SCHED_FIFO);
}

}  // namespace cpu_cores_test
