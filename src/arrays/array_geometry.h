#pragma once
// Where the capsules of a turned array lie: the unit vector of a direction and
// the turn of an array by yaw about the vertical axis, then pitch about x, then
// roll about z. A positive yaw turns the front (+z) towards +x (to the right,
// against the sense of a positive azimuth), a positive pitch tips the front
// down and the top forwards, a positive roll leans the top towards +x. Angles
// are degrees; the turn is computed in double. Plain C++; any thread.
#include "arrays/mic_array.h"
#include "core/keyframe.h"

#include <vector>

struct TALVENTurnedPoint {
  double x = 0, y = 0, z = 0;
};

// The point turned by yaw, pitch and roll.
TALVENTurnedPoint turnArrayPoint(double x, double y, double z, double yaw, double pitch, double roll);

// Each direction's unit vector (x = -sin az · cos el, y = sin el, z = cos az ·
// cos el, each rounded to a float) turned, rounded to floats and scaled by the
// radius as a float.
std::vector<TALVENPosition> turnedCapsulePositions(const std::vector<TALVENCapsule>& directions, double yaw,
                                                   double pitch, double roll, double radius);
