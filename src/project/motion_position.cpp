/*
 * Decides whether a track moves and works out one tick of its own motion. The tick runs on two
 * clocks: pattern and path read the clip's local time, the LFO routes the transport time. Each
 * stage works on the position the one before it left, so their order matters.
 */
#include "project/motion_position.h"

#include "project/mod_routes.h"
#include "project/pattern_motion.h"

// A track that is not heard moves only by its reactions or its path.
bool motionDrivesTrack(const EditTrack& track, bool audible, bool followsPath) {
  const bool patternActive = audible && track.patternOn && track.motionBy == "pattern" && !track.patternID.empty();
  const bool hasLFO = audible && hasLFORoute(track.modRoutes);
  // The track's pattern switch gates all four causes: with it off, even a live path or a reaction
  // moves nothing.
  return track.patternOn && (patternActive || hasLFO || track.reactive || followsPath);
}

TALVENPosition motionWithModRoutes(const EditTrack& track, TALVENPosition position, double time_s) {
  const TLVModOffsets o = evaluateModRoutes(track.modRoutes, time_s, track.modLFOHz, hashPhase(track.id));
  return heldWithin({position.x + o.x, position.y + o.y, position.z + o.z}, 1.0f);
}

TALVENPosition ownMotionPosition(TALVENPatternStore& store, const EditTrack& track, const TALVENPath* path,
                                 double time_s, double stageBPM, double sampleRate) {
  const ClipTime clip = clipTime(track, time_s);
  TALVENPosition position{track.x, track.y, track.z};
  if (track.patternOn && track.motionBy == "pattern" && !track.patternID.empty())
    position = patternAt(store, track, track.patternParams,
                         patternCyclePoint(motionWholeCount(clip.local_s * sampleRate), patternTempo(track, stageBPM),
                                           sampleRate),
                         clip.inClip ? kStatefulTickCredit : 0.0f);
  // A path replaces the pattern's position instead of adding to it, yet a stateful pattern has
  // already taken its step.
  if (path) position = TALVENPath::position(path->loop, path->nodes, clip.local_s, stageBPM);
  position = heldWithin(position, motionBound(track.patternParams));
  // Added after the bounds, so an LFO may carry the track past its own bound, up to the unit cube.
  if (hasLFORoute(track.modRoutes)) position = motionWithModRoutes(track, position, time_s);
  return position;
}
