#pragma once
// How a pattern moves its track over the transport, as the motion driver's
// tick places it (before reactions, paths and modulation routes), and that
// motion written out as keyframes for a player that has no patterns. Positions
// are scene units; times seconds; motion arithmetic 32-bit float. Plain C++;
// any thread, one pattern store per thread.
#include "project/edit_track.h"
#include "project/pattern_params.h"
#include "project/pattern_store.h"

#include <cstdint>
#include <vector>

// Stateful generators are credited one tick of the default 30 Hz while the clip plays.
inline constexpr float kStatefulTickCredit = 0.033333335f;

// The whole part of a count as the integer it is kept in. Values beyond ±2^62
// are held there and a value that is no number counts 0, so the conversion is
// always defined.
int64_t motionWholeCount(double value);

struct PatternTempo {
  double bpm;
  double beats;  // beats per pattern cycle
};
PatternTempo patternTempo(const EditTrack& track, double stageBPM);

// Where a clip's frame lies in the pattern: the phase of the cycle, and the
// whole beats since the clip start. A beat or cycle that is no usable length
// (a tempo of 0, or an infinite one from a loop of 0 s) gives phase 0 and beat 0.
struct PatternCyclePoint {
  float phase = 0;
  int64_t beatIndex = 0;
};
PatternCyclePoint patternCyclePoint(int64_t localFrames, PatternTempo tempo, double sampleRate);

// The track's pattern at a point of its cycle; a stateful pattern advances by the credit.
TALVENPosition patternAt(TALVENPatternStore& store, const EditTrack& track, const PatternParams& params,
                         PatternCyclePoint point, float credit);

TALVENPosition heldWithin(TALVENPosition p, float bound);

// Every driven position stays within the pattern's radius, but never less than 1.
float motionBound(const PatternParams& params);

// The track's time inside its clip: the clip's start before it, its end after it.
struct ClipTime {
  double local_s;
  bool inClip;
};
ClipTime clipTime(const EditTrack& track, double time_s);

// Whether the driver moves the track by its pattern (motion switched on, a
// pattern chosen), given that motion is on at all.
bool movesByPattern(const EditTrack& track);

// The keyframes of the track's movement with its pattern written into its
// position lanes: from the clip's start to its end, the positions the driver's
// ticks of 1/30 s give it (a stateful pattern run from its start in a store of
// its own), kept where a straight line between the keys kept would miss one by
// more than 0.01. Its other lanes join as the track's keyframes carry them.
// Empty for a track that does not move by its pattern.
std::vector<EditKeyframe> patternKeyframes(const EditTrack& track, double stageBPM);
