#pragma once
// A package track's position and volume at a time, straight-line between the
// keyframes that carry the value and held before the first and after the last.
// Used for slice snapshots, the envelope and render placement. Pure functions;
// any thread.
#include "core/keyframe.h"
#include "core/spatial.h"

#include <span>

// Keyframes without a position are skipped; none at all: the track's initial
// position, or the origin. `keyframes` ascend in time.
TALVENPosition interpolatedPosition(const TALVENTrack& track, std::span<const TALVENKeyframe> keyframes,
                                    double time);
// Keyframes without a volume are skipped; none at all: the track's initial volume.
float interpolatedVolume(const TALVENTrack& track, std::span<const TALVENKeyframe> keyframes, double time);
