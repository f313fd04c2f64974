/*
 * Measures a machine in a fixed chain of steps and collects the numbers in one result. Each bound
 * feeds the next step: memory caps the feed ladder, and the lower of memory and ladder sets how
 * far the render probe may go. The verdict then weighs all three counts. The measuring functions
 * come from outside and run one after another on the calling thread.
 */
#include "syscheck/system_check_run.h"

#include <algorithm>
#include <cmath>

int64_t checkBytesPerObject(double ringSec) {
  const double bytes = std::floor(ringSec * double(probeSampleRate) * 4.0);
  // Tested as a double before the cast, so a NaN, infinite, zero or negative length yields 1 and
  // the division in checkObjectsByRAM has no zero divisor. A 20 s ring gives 3,840,000.
  return std::isfinite(bytes) && bytes >= 1 ? int64_t(bytes) : 1;
}

int64_t checkObjectsByRAM(uint64_t memoryBytes, double ringSec) {
  // With 16 GiB and a 20 s ring: 8,589,934,592 / 3,840,000 gives 2236, which rounds down to 2176.
  const int64_t objects = int64_t(memoryBytes / 2 / uint64_t(checkBytesPerObject(ringSec)));
  return objects / 128 * 128;
}

int64_t checkProbeCap(int64_t byRAM, int64_t byFeed) {
  // Bounds of 2176 and 1500 give 3000; bounds of 2176 and 600 would give 1200, so the floor of
  // 2048 applies.
  return std::max(2 * std::min(byRAM, byFeed), checkProbeCapFloor);
}

TALVENCheckResult runSystemCheck(const std::function<void(const TALVENCheckPhase& phase)>& progress,
                                 const TALVENSystemCheckSteps& steps) {
  const auto report = [&progress](const char* key, int64_t count, double fraction) {
    if (progress) progress({key, count, fraction});
  };

  TALVENCheckResult result;
  const TALVENHardwareFacts facts = steps.facts();
  result.model = facts.model;
  result.os = facts.os;
  result.cores = facts.cores;
  result.perfCores = facts.perfCores;
  result.ramGB = facts.ramGB;
  result.readAccel = steps.readAccel;
  result.readLanes = steps.readLanes;
  result.corePct = steps.corePct;
  result.voiceCap = probeVoiceLimit;

  report("check_phase_disk", -1, 0.05);
  const TALVENDiskRead disk =
      steps.disk([&report](double fraction) { report("check_phase_disk", -1, 0.05 + 0.2 * fraction); });
  if (disk.failed) {
    result.error = "disk";
    result.probeReason = "not_run";
    result.feedReason = "not_run";
    return result;
  }
  result.readGBs = disk.gbPerSecond;

  const int64_t byRAM = checkObjectsByRAM(steps.memoryBytes, steps.ringSec);

  report("check_phase_feed", -1, 0.25);
  // The limit holds for the ladder alone; the probe cap and the verdict below get the full byRAM.
  const TALVENFeedLadder feed =
      steps.feed(std::min(byRAM, checkFeedCapLimit), [&report](int64_t objects, double fraction) {
        report("check_phase_feed_n", objects, 0.25 + 0.2 * fraction);
      });
  result.feedMS = feed.bestMs;
  result.feedReason = feed.reason;
  result.feedCurve = feed.curve;

  report("check_phase_render", -1, 0.5);
  const TALVENProbeResult probe =
      steps.probe(checkProbeCap(byRAM, feed.best), [&report](int64_t voices, double fraction) {
        report("check_phase_render_n", voices, 0.5 + 0.45 * fraction);
      });
  result.rtFactor = probe.slowFrac;
  result.maxBlockMS = probe.maxBlockMS;
  result.overruns = probe.overruns;
  result.probeMaxed = probe.maxed;
  result.probeReason = probe.reason;
  result.probeCurve = probe.curve;
  result.probeLoad = false;

  applyCheckVerdict(result, byRAM, feed.best, probe.voices);
  report("check_phase_done", -1, 1.0);
  return result;
}
