#pragma once
// The hardware facts the system check reports first: model, operating system,
// processors and memory. They never fail; each falls back as its source says.
// Any thread.
#include <cstdint>
#include <string>

struct TALVENHardwareFacts {
  std::string model;   // hardwareModel
  std::string os;      // operating system and kernel version
  int64_t cores = 0;      // processors online
  int64_t perfCores = 0;  // logical processors of the performance cores
  int64_t ramGB = 0;      // installed memory in whole GiB, truncated
};

TALVENHardwareFacts hardwareFacts();
