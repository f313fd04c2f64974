#pragma once
// Processor counts of this machine. Any thread.
#include <string_view>

// Processors the system has online.
int activeProcessorCount();

// Logical processors of the performance cores: the "cpu_core" processor list of a
// hybrid x86 machine; the online processors where the machine does not tell.
int performanceCoreCount();

// Processors named by a kernel processor list such as "0-7,16-23"; 0 when it does
// not parse.
int countProcessorList(std::string_view list);
