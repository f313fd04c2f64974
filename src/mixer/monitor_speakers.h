#pragma once
// The speakers the object mixer pans and routes to. Over loudspeakers that is
// the active rig. While the output is folded to two ears it is the binaural
// monitor's layout, the layout the binaural export renders through, so that
// the headphones hear what that export writes: the same panning over the same
// virtual speakers, folded by the same head. Main thread only, like
// TALVEN_RIG_SPEAKERS; work on other threads takes a copy first.
#include "core/rig_state.h"
#include "mixer/render_hooks.h"

#include <vector>

// The binaural monitor's virtual speakers: the rows of the export's layout,
// named by their labels, on channels 1 … n in row order; empty while the fold
// takes the rig's own speakers. Writer: the speaker rig. Readers: the mixer's
// panning and the routing of beds and stage halves.
inline std::vector<TALVENRigSpeaker> binauralMonitorSpeakers;

// The binaural monitor's speakers while the output is folded to two ears and
// there are any, else the active rig.
inline const std::vector<TALVENRigSpeaker>& renderedSpeakers() {
  return binauralOn.load(std::memory_order_relaxed) && !binauralMonitorSpeakers.empty() ? binauralMonitorSpeakers
                                                                                          : TALVEN_RIG_SPEAKERS;
}
