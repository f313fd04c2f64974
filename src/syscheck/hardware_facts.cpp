/*
 * Collects the machine's facts afresh on each call from the platform's query functions.
 */
#include "syscheck/hardware_facts.h"

#include "platform/cpu_cores.h"
#include "platform/system_info.h"

TALVENHardwareFacts hardwareFacts() {
  TALVENHardwareFacts facts;
  facts.model = hardwareModel();
  facts.os = operatingSystemVersion();
  facts.cores = activeProcessorCount();
  facts.perfCores = performanceCoreCount();
  // Only whole GiB count: 17,000,000,000 bytes give 15.
  facts.ramGB = int64_t(physicalMemoryBytes() >> 30);
  return facts;
}
