#include "platform/realtime_thread.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

int promoteThreadToRealtime(int priority) {
  int allowed = std::clamp(priority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
  // An unprivileged process may use real-time priorities up to its soft limit;
  // a limit of 0 still lets a privileged process through, so it is only tried.
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0)
    allowed = std::min(allowed, int(limit.rlim_cur));
  sched_param param{};
  param.sched_priority = allowed;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void returnThreadToNormalScheduling() {
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

int realtimePriorityOfThisThread() {
  int policy = SCHED_OTHER;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return 0;
  return policy == SCHED_FIFO || policy == SCHED_RR ? param.sched_priority : 0;
}
