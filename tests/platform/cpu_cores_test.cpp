// Processor counts feed the size of the voice worker pool; real-time promotion
// must say truthfully whether the thread really runs in the FIFO class.
#include "platform/cpu_cores.h"
#include "platform/realtime_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <string>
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

TEST(CpuCores, CgroupQuotasCountWholeProcessors) {
  const std::pair<const char*, int> cases[] = {
      {"max 100000\n", 0}, {"250000 100000\n", 3}, {"100000 100000", 1}, {"50000 100000", 1},
      {"1600000 100000", 16}, {"", 0}, {"max", 0}, {"abc 100000", 0}, {"200000 0", 0}, {"-1 100000", 0},
  };
  for (const auto& [cpuMax, expected] : cases) {
    SCOPED_TRACE(cpuMax);
    EXPECT_EQ(quotaProcessorsOfCpuMax(cpuMax), expected);
  }
  EXPECT_EQ(quotaProcessors(-1, 100000), 0) << "cgroup v1 writes -1 for no quota";
}

// Processors the process may use, against coreutils' nproc started from a thread
// with the same affinity mask (nproc honours the mask, not a cgroup quota).
int nprocHere() {
  std::string line;
  if (FILE* nproc = popen("nproc", "r")) {
    char text[32] = {};
    if (fgets(text, sizeof text, nproc)) line = text;
    pclose(nproc);
  }
  return line.empty() ? -1 : std::stoi(line);
}

TEST(CpuCores, TheUsableProcessorsAreThoseOfTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const int everything = nprocHere();
  ASSERT_GT(everything, 0);
  EXPECT_LE(usableProcessorCount(), everything);
  EXPECT_LE(usablePerformanceCoreCount(), usableProcessorCount());
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &one);
        break;
      }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(nprocHere(), 1);
    EXPECT_EQ(usableProcessorCount(), 1);
    EXPECT_EQ(usablePerformanceCoreCount(), 1);
  }).join();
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
