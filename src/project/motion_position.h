#pragma once
// The rest of the motion driver's placing rules beside its pattern's
// (pattern_motion.h): which tracks it moves, its LFO routes, and one whole
// tick of its own motion (pattern, live path, bounds, LFO routes; reactions
// aside), which the exporters run to bake what the studio plays into a
// trajectory. Positions are scene units (y up), 32-bit float. Any thread; a
// pattern store belongs to one thread at a time.
#include "core/keyframe.h"
#include "project/edit_track.h"
#include "project/path.h"
#include "project/pattern_store.h"

// The driver's default tick, the step its stateful patterns are credited for.
inline constexpr double kMotionTick_s = 1.0 / 30.0;

// Whether the driver moves the track (motion switched on globally aside):
// its pattern or LFO routes while it is heard, a reaction, or a live path.
bool motionDrivesTrack(const EditTrack& track, bool audible, bool followsPath);

// The position with the track's LFO routes added, held to the unit cube.
TALVENPosition motionWithModRoutes(const EditTrack& track, TALVENPosition position, double time_s);

// One tick of the driver for a track that nothing but its own motion moves (a
// heard track; reactions aside): pattern, live path (null: none), bounds, LFO
// routes. A stateful pattern takes its tick's credit while the clip plays.
TALVENPosition ownMotionPosition(TALVENPatternStore& store, const EditTrack& track, const TALVENPath* path,
                                 double time_s, double stageBPM, double sampleRate);
