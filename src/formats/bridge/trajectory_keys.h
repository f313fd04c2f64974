#pragma once
// Where a trajectory needs keys so that the exporters, which interpolate
// straight between keys (positions in space, gains in dB), play what the
// studio plays: through positions sampled from the motion driver, and between
// the points of a volume lane, which the studio interpolates in linear gain.
// Plain functions; any thread.
#include "core/keyframe.h"
#include "core/neutral_scene.h"
#include "project/edit_track.h"

#include <span>
#include <vector>

// How far (scene units) straight interpolation between keys may stray from a
// sample of the motion at the sample's time.
inline constexpr float kBakedPositionTolerance = 0.005f;
// How far (dB) the gain interpolated between keys may stray from a volume lane's level.
inline constexpr float kBakedGainTolerance_dB = 0.05f;
// Below this linear gain (−60 dB) a lane's level needs no keys of its own.
inline constexpr float kBakedGainFloor = 0.001f;

struct TALVENPositionSample {
  double time = 0;  // seconds
  TALVENPosition position;
};

// Keys (gain 0 dB) at samples, as few as keep the position interpolated
// between them at each sample's time within `tolerance` of that sample; the
// first and the last sample are keys. Samples in ascending time.
std::vector<TALVENNeutralKey> keysThroughSamples(std::span<const TALVENPositionSample> samples, float tolerance);

// A lane as the studio plays it: the keyframes it becomes hold one value per
// distinct time, the last point's where several share a time (as the lane
// reads there), and go straight from time to time.
Lane lanePlayed(const Lane& lane);

// The times between a volume lane's points at which keys bring the level
// interpolated in dB between keys within `tolerance_dB` of the level of the
// lane as played, wherever it lies above kBakedGainFloor; ascending, the
// points' own times not included.
std::vector<double> gainKeyTimes(const Lane& volume, float tolerance_dB);
