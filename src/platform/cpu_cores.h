#pragma once
// Processor counts of this machine and of this process. Any thread.
#include <string_view>

// Processors the system has online.
int activeProcessorCount();

// Processors this process may run on: those of the calling thread's affinity
// mask (taskset, a container's cpuset), held to its cgroup's CPU quota rounded
// up where one is set (a quota of 2.5 CPUs counts 3). At least 1.
int usableProcessorCount();

// Logical processors of the performance cores: the "cpu_core" processor list of a
// hybrid x86 machine; the online processors where the machine does not tell.
int performanceCoreCount();
// The performance cores among the processors this process may run on, held to
// the same quota; usableProcessorCount() where the machine does not tell.
int usablePerformanceCoreCount();

// Processors named by a kernel processor list such as "0-7,16-23"; 0 when it does
// not parse.
int countProcessorList(std::string_view list);

// The processors a cgroup CPU quota stands for, rounded up: `quota_us` of
// `period_us` microseconds. 0 for no quota (a negative or zero quota or period).
int quotaProcessors(long long quota_us, long long period_us);
// The same from the text of a cgroup v2 "cpu.max" file ("max 100000" is no quota,
// "250000 100000" 3 processors); 0 for no quota or text that does not parse.
int quotaProcessorsOfCpuMax(std::string_view cpuMax);
