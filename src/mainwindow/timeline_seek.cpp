#include "mainwindow/timeline_seek.h"

#include "core/player_state.h"
#include "mixer/mixer_constants.h"

#include <algorithm>

void timelineSeek(double time_s, const TimelineSeekTargets& targets) {
  if (!targets.isPrepared() && targets.prefeed) targets.prefeed();
  if (targets.isPrepared()) targets.seekEngine(std::min(transportDuration.load(std::memory_order_relaxed), time_s));
  // The mixer goes to the requested time even past the package end: it keeps its own end.
  targets.seekMixer(static_cast<int64_t>(time_s * static_cast<double>(mixerSampleRate)));
}
