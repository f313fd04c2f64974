#include "timeline/ruler/ruler_rules.h"

#include "core/shared_routines.h"
#include "project/timecode.h"
#include "timeline/panel/timeline_geometry.h"

#include <algorithm>
#include <cmath>

namespace timeline {

RulerTicks rulerTicks(double pxPerSec, bool smpte, double projectDuration) {
  const double gap = smpte ? 84 : 64;
  RulerTicks ticks;
  const auto* found = std::find_if(kRulerSpacings.begin(), kRulerSpacings.end(),
                                   [&](int spacing) { return spacing * pxPerSec >= gap; });
  ticks.major = found == kRulerSpacings.end() ? kRulerSpacings.back() : *found;
  ticks.minor = ticks.major / 5 < 2 ? 1 : ticks.major / 5;
  // No further than the widest content reaches at this zoom, so the count stays a whole number.
  const double length = std::min(contentLength(projectDuration), kMaxContentW / clampPxPerSec(pxPerSec));
  ticks.end = static_cast<int>(std::ceil(length));
  return ticks;
}

std::vector<int> rulerTickSeconds(const RulerTicks& ticks) {
  std::vector<int> seconds;
  for (int n = 0; n <= ticks.end; n += ticks.minor) seconds.push_back(n);
  return seconds;
}

std::string rulerLabel(int seconds, bool smpte, double fps) {
  // Minutes and seconds count from the project's start offset too, so the ruler
  // reads the time the badge's clock shows.
  return smpte ? formatSMPTE(true, seconds, fps) : formatPaddedMinutesSeconds(seconds + timecodeStartOffset);
}

}  // namespace timeline
