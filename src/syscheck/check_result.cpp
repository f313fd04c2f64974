/*
 * Reduces the memory, feed and render bounds to one object limit and records which of them set it.
 */
#include "syscheck/check_result.h"

#include <algorithm>

void applyCheckVerdict(TALVENCheckResult& result, int64_t byRAM, int64_t byFeed, int64_t probeVoices) {
  const int64_t carried = std::min(probeVoices, byFeed);
  int64_t objects = std::min(byRAM, carried);
  if (objects > checkProvenMax) {
    objects = checkProvenMax;
    result.limitedBy = "proven";
    result.verdict = "PASS_1024";
  } else {
    // Memory wins ties, then feed. With byRAM 3000, byFeed 2000 and probeVoices 2500, `carried`
    // and `objects` are 2000: "feed", "PASS_1024".
    result.limitedBy = byRAM <= carried ? "ram" : objects == byFeed ? "feed" : "render";
    result.verdict = objects < checkGuaranteed ? "BELOW_1024" : "PASS_1024";
  }
  result.maxObjectsReal = result.maxObjects = objects;
  result.byRAM = byRAM;
  result.byFeed = byFeed;
  result.byRender = result.probeVoices = probeVoices;
}
