#pragma once
// One whole system check: the hardware facts, the disk test, the memory bound,
// the feed ladder, the render probe and the verdict, with the phase and the
// progress reported as it goes. Synchronous, for minutes; runs on a worker
// thread, never the main thread (the probe needs the main thread's event loop).
#include "syscheck/check_result.h"
#include "syscheck/disk_read_test.h"
#include "syscheck/feed_test.h"
#include "syscheck/hardware_facts.h"
#include "syscheck/render_probe.h"

#include <cstdint>
#include <functional>
#include <string>

inline constexpr double checkDiskGigabytes = 2.0;
inline constexpr double checkFeedSeconds = 4.0;
inline constexpr double checkProbeSeconds = 2.0;
inline constexpr int64_t checkFeedCapLimit = 65'536;
inline constexpr int64_t checkProbeCapFloor = 2048;

// A progress report: the phase's text key, the count its "_n" key formats
// (-1 for the keys without a number) and the fraction of the whole check.
// The runner hands keys, not texts: the language is read on the main thread.
struct TALVENCheckPhase {
  std::string key;
  int64_t count = -1;
  double fraction = 0;
};

// What the runner measures with. The program fills every field from the
// running system (the composition root); tests put in fakes. The three
// settings and ringSec are read on the main thread before the run starts.
struct TALVENSystemCheckSteps {
  std::function<TALVENHardwareFacts()> facts;
  uint64_t memoryBytes = 0;
  double ringSec = 20;
  bool readAccel = false;
  int64_t readLanes = 0;
  int64_t corePct = 0;
  std::function<TALVENDiskRead(const std::function<void(double fraction)>& progress)> disk;
  std::function<TALVENFeedLadder(int64_t cap, const std::function<void(int64_t objects, double fraction)>& progress)>
      feed;
  std::function<TALVENProbeResult(int64_t cap, const std::function<void(int64_t voices, double fraction)>& progress)>
      probe;
};

// Bytes one streamed object holds in memory: ⌊ringSec × 48,000 × 4⌋, at least 1.
int64_t checkBytesPerObject(double ringSec);
// Objects the memory holds: half the memory over the bytes per object, down to
// a multiple of 128.
int64_t checkObjectsByRAM(uint64_t memoryBytes, double ringSec);
// The render probe's cap: max(2 × min(byRAM, byFeed), 2048).
int64_t checkProbeCap(int64_t byRAM, int64_t byFeed);

// Runs the check. A failed disk test ends it at once with error "disk", both
// reasons "not_run", no verdict and no progress after the last disk report.
TALVENCheckResult runSystemCheck(const std::function<void(const TALVENCheckPhase& phase)>& progress,
                                 const TALVENSystemCheckSteps& steps);
