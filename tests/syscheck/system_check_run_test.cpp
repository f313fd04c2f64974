// The runner over fake measurements: the memory bound, the caps it hands the
// feed ladder and the probe, the progress in order and the early end after a
// failed disk test.
#include "syscheck/system_check_run.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace system_check_run_test {

namespace {

// Feeds canned measurements to runSystemCheck and compares the caps, the reported phases and the
// result with fixed numbers. fakeSteps turns a Fakes record into step callbacks, which read their
// answers from the record and write the caps they were handed back into it. The callbacks hold the
// record by reference, so it must outlive the run. The tests vary the memory size, follow a full
// run, and fail the disk step.
constexpr uint64_t GiB = uint64_t(1) << 30;

struct Fakes {
  bool diskFails = false;
  int64_t byFeed = 0;
  int64_t probeVoices = 0;
  // -1 marks a step that was not called. The caps expected below are 512 or more, so the two
  // cannot be confused.
  int64_t feedCap = -1;
  int64_t probeCap = -1;
};

TALVENSystemCheckSteps fakeSteps(Fakes& fakes, uint64_t memory) {
  TALVENSystemCheckSteps steps;
  steps.facts = [] { return TALVENHardwareFacts{"Test Board", "Test OS 1", 8, 4, 16}; };
  steps.memoryBytes = memory;
  steps.ringSec = 20;
  steps.readAccel = true;
  steps.readLanes = 6;
  steps.corePct = 40;
  steps.disk = [&fakes](const std::function<void(double)>& progress) {
    // Reports 0.25, 0.5, 0.75 and 1.0 even when the disk is set to fail, so a failing run still
    // yields these four phases.
    for (int k = 1; k <= 4; ++k) progress(k / 4.0);
    return TALVENDiskRead{fakes.diskFails ? 0.0 : 2.5, fakes.diskFails};
  };
  steps.feed = [&fakes](int64_t cap, const std::function<void(int64_t, double)>& progress) {
    fakes.feedCap = cap;
    progress(1024, 0.5);
    progress(2048, 1.0);
    TALVENFeedLadder ladder;
    // The cap is recorded but not applied, so a case can answer 2944 under a cap of 2176.
    ladder.best = fakes.byFeed;
    ladder.bestMs = 812.46;
    ladder.reason = "ladder_maxed";
    return ladder;
  };
  steps.probe = [&fakes](int64_t cap, const std::function<void(int64_t, double)>& progress) {
    fakes.probeCap = cap;
    progress(64, 0.0);
    progress(128, 0.25);
    TALVENProbeResult probe;
    probe.voices = fakes.probeVoices;
    probe.slowFrac = 0.25;
    probe.reason = "ok";
    return probe;
  };
  return steps;
}

std::vector<std::string> recorded(const std::vector<TALVENCheckPhase>& phases) {
  std::vector<std::string> lines;
  for (const TALVENCheckPhase& p : phases)
    lines.push_back(p.key + " " + std::to_string(p.count) + " " + testenv::fixedText(p.fraction, 6));
  return lines;
}

TEST(SystemCheckRun, MemoryBoundAndCaps) {
  // That is 192,000 bytes per second of ring: 20 × 192,000 = 3,840,000. Zero seconds gives 1
  // rather than 0.
  EXPECT_EQ(checkBytesPerObject(20), 3'840'000);
  EXPECT_EQ(checkBytesPerObject(0), 1);

  struct Case {
    uint64_t memory;
    int64_t byFeed;
    int64_t byRAM, feedCap, probeCap;
  };
  // byRAM equals half the memory divided by 3,840,000, rounded down to a multiple of 128: 16 GiB
  // gives 2236, then 2176. The feed cap is that bound, but at most 65,536. The probe cap is twice
  // the smaller of byRAM and byFeed, but at least 2048, so a feed of 0 still leaves the probe
  // 2048.
  for (const Case& c : {Case{16 * GiB, 2944, 2176, 2176, 4352}, Case{16 * GiB, 0, 2176, 2176, 2048},
                        Case{4 * GiB, 1024, 512, 512, 2048}, Case{1024 * GiB, 65'536, 143'104, 65'536, 131'072}}) {
    SCOPED_TRACE(std::to_string(c.memory / GiB) + " GiB, byFeed " + std::to_string(c.byFeed));
    Fakes fakes;
    fakes.byFeed = c.byFeed;
    fakes.probeVoices = 4096;
    const TALVENCheckResult result = runSystemCheck({}, fakeSteps(fakes, c.memory));
    EXPECT_EQ(result.byRAM, c.byRAM);
    EXPECT_EQ(fakes.feedCap, c.feedCap);
    EXPECT_EQ(fakes.probeCap, c.probeCap);
    EXPECT_EQ(result.byFeed, c.byFeed);
    EXPECT_EQ(result.error, "");
  }
}

TEST(SystemCheckRun, WholeRunReportsInOrderAndFillsTheResult) {
  Fakes fakes;
  fakes.byFeed = 2048;
  fakes.probeVoices = 3072;
  std::vector<TALVENCheckPhase> phases;
  const TALVENCheckResult r =
      runSystemCheck([&phases](const TALVENCheckPhase& p) { phases.push_back(p); }, fakeSteps(fakes, 16 * GiB));
  // Step fractions are mapped onto the whole run: disk 0.05 + 0.2 × f, feed 0.25 + 0.2 × f, render
  // 0.5 + 0.45 × f. The probe's 0.25 therefore arrives as 0.6125. Phases without a voice or object
  // number carry -1.
  EXPECT_EQ(recorded(phases), (std::vector<std::string>{
                                  "check_phase_disk -1 0.050000", "check_phase_disk -1 0.100000",
                                  "check_phase_disk -1 0.150000", "check_phase_disk -1 0.200000",
                                  "check_phase_disk -1 0.250000", "check_phase_feed -1 0.250000",
                                  "check_phase_feed_n 1024 0.350000", "check_phase_feed_n 2048 0.450000",
                                  "check_phase_render -1 0.500000", "check_phase_render_n 64 0.500000",
                                  "check_phase_render_n 128 0.612500", "check_phase_done -1 1.000000"}));
  EXPECT_EQ(r.model, "Test Board");
  EXPECT_EQ(r.perfCores, 4);
  EXPECT_TRUE(r.readAccel);
  EXPECT_EQ(r.readLanes, 6);
  EXPECT_EQ(r.corePct, 40);
  EXPECT_EQ(r.voiceCap, 65'536);
  EXPECT_DOUBLE_EQ(r.readGBs, 2.5);
  EXPECT_DOUBLE_EQ(r.feedMS, 812.46);
  EXPECT_EQ(r.feedReason, "ladder_maxed");
  EXPECT_DOUBLE_EQ(r.rtFactor, 0.25);
  EXPECT_EQ(r.probeReason, "ok");
  EXPECT_FALSE(r.probeLoad);
  EXPECT_EQ(r.byRender, 3072);
  // The smallest bound wins: 2176 by memory, 2048 by feed, 3072 by render.
  EXPECT_EQ(r.maxObjects, 2048);
  EXPECT_EQ(r.limitedBy, "feed");
  EXPECT_EQ(r.verdict, "PASS_1024");
}

TEST(SystemCheckRun, DiskFailureEndsTheCheckAfterTheDisk) {
  Fakes fakes;
  fakes.diskFails = true;
  std::vector<TALVENCheckPhase> phases;
  const TALVENCheckResult r =
      runSystemCheck([&phases](const TALVENCheckPhase& p) { phases.push_back(p); }, fakeSteps(fakes, 16 * GiB));
  // The opening phase at 0.05 plus the four fractions the fake disk reports.
  ASSERT_EQ(phases.size(), 5u);
  EXPECT_EQ(phases.back().key, "check_phase_disk");
  EXPECT_DOUBLE_EQ(phases.back().fraction, 0.25);
  EXPECT_EQ(fakes.feedCap, -1);
  EXPECT_EQ(fakes.probeCap, -1);
  EXPECT_EQ(r.error, "disk");
  EXPECT_EQ(r.feedReason, "not_run");
  EXPECT_EQ(r.probeReason, "not_run");
  EXPECT_EQ(r.verdict, "");
  EXPECT_EQ(r.limitedBy, "");
  EXPECT_EQ(r.model, "Test Board");
  EXPECT_EQ(r.readLanes, 6);
  EXPECT_EQ(r.voiceCap, 65'536);
  // The memory bound stays 0 although 16 GiB were given, while the hardware facts and read
  // settings are filled in.
  EXPECT_EQ(r.byRAM, 0);
  EXPECT_EQ(r.maxObjects, 0);
  EXPECT_DOUBLE_EQ(r.readGBs, 0);
  EXPECT_TRUE(r.feedCurve.empty());
}

}  // namespace

}  // namespace system_check_run_test
