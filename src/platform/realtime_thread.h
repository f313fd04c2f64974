#pragma once
// Real-time scheduling of the calling thread: the FIFO class at a priority the
// system allows (the RLIMIT_RTPRIO soft limit when that is lower than asked).
// Any thread; it changes only the calling one.

// 0 on success, else the error number (EPERM when the system refuses).
int promoteThreadToRealtime(int priority);
// Back to the normal time-sharing class.
void returnThreadToNormalScheduling();
// The calling thread's real-time priority, or 0 when it runs in a normal class.
int realtimePriorityOfThisThread();
