#pragma once
// The routines every lane user shares: the value of a lane at a time, setting a
// point near a time, removing a point by id, and the thinning of a sampled
// trajectory into few points. Plain functions; any thread.
#include "core/neutral_scene.h"
#include "project/edit_track.h"

#include <cmath>
#include <span>
#include <string_view>
#include <vector>

// The lane's value at time_s: the default for an empty lane, the first value at
// or before the first point, the last at or after the last, else linear between
// the bracketing pair (found by bisection; a pair at one time gives the later value).
float laneValueAt(const Lane& lane, double time_s, float defaultValue);

// laneValueAt for times that never decrease, walking the lane once instead of
// bisecting it for every time: the same bracketing pair, the same value.
class LaneCursor {
 public:
  LaneCursor(const Lane& lane, float defaultValue) : lane_(lane), default_(defaultValue) {}
  float valueAt(double time_s);

 private:
  const Lane& lane_;
  float default_;
  size_t lo_ = 0;
};

// The 0.1 s grid that written lane points sit on; halves away from zero.
inline double laneGridTime(double time_s) { return std::round(time_s * 10) / 10; }

// Moves the first point within 0.05 s of time_s there with the new value, or
// adds a point with a fresh id; the lane stays sorted (stable for equal times).
void upsertLanePoint(Lane& lane, double time_s, float value);

// One write of upsertLanePoints: a value at a time.
struct LanePointWrite {
  double time = 0;  // seconds
  float value = 0;
};

// The lane upsertLanePoint leaves after taking the writes one by one in their
// order, in one pass: the writes are sorted once and merged into the lane.
// Distinct write times must lie at least 0.1 s apart (times on the 0.1 s grid),
// so that no lane point is within reach of two of them.
void upsertLanePoints(Lane& lane, std::vector<LanePointWrite> writes);

// Removes every point with the id; the others keep their order.
void removeLanePoint(Lane& lane, std::string_view id);

// Ramer-Douglas-Peucker thinning of a trajectory (times carried along): keeps
// the first and last sample and, recursively, the sample farthest from the
// straight line through a span's ends while it lies more than 0.015 m off it.
// The line is infinite, so a sample beyond an end is measured to its extension.
// Kept samples in their order; fewer than 3 samples come back unchanged.
// gainDB is carried along untouched.
std::vector<TALVENNeutralKey> simplifyTrajectory(std::span<const TALVENNeutralKey> samples);
