#pragma once
// The mixer's own panning law (plain functions, any thread): inverse distance
// over its speaker list with cut zones, and the built-in 12-speaker layout.
// Positions are scene units, y up, x to the right, z to the front; all
// arithmetic is 32-bit float. Rig panning is the shared rigPanGains.
#include "core/keyframe.h"
#include "core/package_types.h"

#include <span>
#include <vector>

// Cut widths along x, y and z (0 = no cut) and where inside the width the cut begins.
struct CutZones {
  float x = 0, y = 0, z = 0;
  float softStart = 0.8f;
};

// Speakers 1-8 on a ring of radius 2 at ear height (0°, 45°, … 315° from +x
// toward +z), speakers 9-12 at radius 1.4 and height 1.6 (45°, 135°, 225°, 315°).
std::vector<TALVENPosition> defaultSpeakerLayout();

// One gain per speaker, unit power (all 0 when every gain is 0): positions
// beyond 1 unit are pulled onto the unit sphere, g = 1 / sqrt(blur² + d²)^power,
// speakers across a cut zone are faded, then the set is normalised.
void speakerGainsInto(std::span<const TALVENPosition> speakers, float x, float y, float z,
                      float power, float blur, const CutZones& cuts, std::span<float> gains);

// Stable sort by ascending output channel (speakers on one channel keep their order).
void sortRigSpeakersByChannel(std::vector<TALVENRigSpeaker>& rig);
