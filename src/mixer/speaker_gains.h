#pragma once
// Panning maths of mixer voices (plain functions, any thread): the mixer's own
// inverse-distance law over its speaker list with cut zones, the built-in
// 12-speaker layout, the stereo pair of a spread source and the rig panning
// that merges the pair at equal power. Positions are scene units, y up,
// x to the right, z to the front; all arithmetic is 32-bit float.
#include "core/package_types.h"

#include <span>
#include <vector>

struct SpeakerPosition {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const SpeakerPosition&, const SpeakerPosition&) = default;
};

// Cut widths along x, y and z (0 = no cut) and where inside the width the cut begins.
struct CutZones {
  float x = 0, y = 0, z = 0;
  float softStart = 0.8f;
};

// Speakers 1-8 on a ring of radius 2 at ear height (0°, 45°, … 315° from +x
// toward +z), speakers 9-12 at radius 1.4 and height 1.6 (45°, 135°, 225°, 315°).
std::vector<SpeakerPosition> defaultSpeakerLayout();

// One gain per speaker, unit power (all 0 when every gain is 0): positions
// beyond 1 unit are pulled onto the unit sphere, g = 1 / sqrt(blur² + d²)^power,
// speakers across a cut zone are faded, then the set is normalised.
void speakerGainsInto(std::span<const SpeakerPosition> speakers, float x, float y, float z,
                      float power, float blur, const CutZones& cuts, std::span<float> gains);

struct StereoPairPositions {
  SpeakerPosition left, right;
};

// The width factor of spread sources: half the spread, relative to the distance.
inline constexpr float stereoWidthFactor = 0.5f;

// Left and right positions of a source with spread 0..1: two points on either
// side of it, perpendicular to its horizontal direction, max(e, 0.3)·spread·0.5 apart
// from it (e = horizontal distance).
StereoPairPositions stereoPairPositions(float x, float y, float z, float spread);

// One gain per rig speaker in rig order: the rig's distance gains of the single
// position (spread ≤ 0.001), or of the two stereo-pair positions merged at
// equal power and normalised to unit power.
std::vector<float> rigPanGains(const std::vector<TALVENRigSpeaker>& rig, float x, float y, float z,
                               float spread, float focus);

// Stable sort by ascending output channel (speakers on one channel keep their order).
void sortRigSpeakersByChannel(std::vector<TALVENRigSpeaker>& rig);
