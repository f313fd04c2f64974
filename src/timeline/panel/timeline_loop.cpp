/*
 * Edits a loop region by value: each function changes its copy and returns it, and storing the
 * result is the caller's part.
 */
#include "timeline/panel/timeline_loop.h"

#include "timeline/panel/timeline_zoom.h"

#include <algorithm>

namespace timeline {

LoopRegion toggleLoop(LoopRegion loop, double projectDuration) {
  loop.on = !loop.on;
  if (loop.on && loop.end <= 0) {
    loop.start = 0;
    loop.end = projectDuration;
  }
  return loop;
}

LoopRegion commitLoopStart(LoopRegion loop, double t, double projectDuration) {
  const double end = loopEndOrProject(loop.end, projectDuration);
  // With the end at 5, a time of 7 gives 4.9.
  loop.start = std::max(0.0, std::min(t, end - 0.1));
  return loop;
}

LoopRegion commitLoopEnd(LoopRegion loop, double t, double projectDuration) {
  const double limit = std::max(projectDuration, 0.2);
  // With the start at 4, a time of 2 gives 4.1.
  loop.end = std::max(loop.start + 0.1, std::min(t, limit));
  return loop;
}

}  // namespace timeline
