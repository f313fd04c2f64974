#pragma once
// The live push's movements in the engine's own form: what the engine would
// read from the text the project files hold (keyframe_json.h), made straight
// from the tracks and handed over as data inside the process. Main thread (the
// live push); plain values.
#include "core/keyframe.h"
#include "project/edit_track.h"

#include <optional>
#include <span>
#include <vector>

// One movement per track with keyframes (EditTrack::keyframes), in track
// order: time, position, volume and pitch shift as they are, and the track's
// interpolation on every keyframe. None where the text could not be written or
// read back either: a number that is not finite, or an interpolation the
// engine does not know. The engine then keeps the movements it has.
std::optional<std::vector<TALVENMovement>> engineMovements(std::span<const EditTrack> tracks);
