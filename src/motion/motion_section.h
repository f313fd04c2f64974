#pragma once
// The inspector's motion section: how the selected object moves on its own
// (by pattern, automation, live path or not at all) and at which tempo a
// pattern runs. Its header's dot switches the track's motion on and off; its
// reset puts back the circle pattern. By path it shows the path rows
// (buildPathSection), by pattern the pattern grid. The wobble section, the
// other entry of the motion folder, is built by wobbleSectionEntry(); the
// composition root hands both to the inspector (setMotionSectionEntries) in
// that order.
// Main thread only.
#include "core/keyframe.h"
#include "inspector/section_table.h"

#include <functional>
#include <optional>

struct MotionSectionServices {
  // Where a track's motion starts (time 0) at a stage tempo; none when it has
  // no start. Empty: snapping to the start does nothing.
  std::function<std::optional<TALVENPosition>(const EditTrack& track, double stageBPM)> startPosition;
};

InspectorSectionEntry motionSectionEntry(MotionSectionServices services);
