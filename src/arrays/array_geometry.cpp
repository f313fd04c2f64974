/*
 * Computes where an array's capsules lie after it is turned. Each direction becomes a unit vector,
 * passes through the three turns of turnArrayPoint and is then scaled by the radius;
 * capsulePositions does this for an array's own directions. snapAngle stands apart: it works on a
 * single angle in degrees and touches no points.
 */
#include "arrays/array_geometry.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// The nearest of these lies less than this many degrees away: the angle snaps to it.
constexpr double kSnapAngles[] = {-180, -90, 0, 90, 180};
constexpr double kSnapReach = 3;

}  // namespace

TALVENTurnedPoint turnArrayPoint(double x, double y, double z, double yaw, double pitch, double roll) {
  const double psi = yaw * kRadiansPerDegree;
  const double theta = pitch * kRadiansPerDegree;
  const double phi = roll * kRadiansPerDegree;
  // Each turn works on the result of the one before, so the order cannot be changed. The front (0,
  // 0, 1) at yaw 90 gives x1 = 1 and z1 = 0.
  const double x1 = std::cos(psi) * x + std::sin(psi) * z;
  const double z1 = std::cos(psi) * z - std::sin(psi) * x;
  const double y2 = std::cos(theta) * y - std::sin(theta) * z1;
  const double z2 = std::cos(theta) * z1 + std::sin(theta) * y;
  const double x3 = std::cos(phi) * x1 + std::sin(phi) * y2;
  const double y3 = std::cos(phi) * y2 - std::sin(phi) * x1;
  return {x3, y3, z2};
}

std::vector<TALVENPosition> turnedCapsulePositions(const std::vector<TALVENCapsule>& directions, double yaw,
                                                   double pitch, double roll, double radius) {
  const auto r = float(radius);
  std::vector<TALVENPosition> positions;
  positions.reserve(directions.size());
  for (const TALVENCapsule& capsule : directions) {
    const double az = capsule.az * kRadiansPerDegree;
    const double el = capsule.el * kRadiansPerDegree;
    const auto x0 = float(-std::sin(az) * std::cos(el));
    const auto y0 = float(std::sin(el));
    const auto z0 = float(std::cos(az) * std::cos(el));
    const TALVENTurnedPoint p = turnArrayPoint(x0, y0, z0, yaw, pitch, roll);
    // Narrowing comes before scaling, so the product is a float one; scaling in double first could
    // change the last bits.
    positions.push_back({float(p.x) * r, float(p.y) * r, float(p.z) * r});
  }
  return positions;
}

std::vector<TALVENPosition> TALVENMicArray::capsulePositions(const TALVENMicArray& array, double yaw, double pitch,
                                                             double roll, double radius) {
  return turnedCapsulePositions(array.capsuleDirections(), yaw, pitch, roll, radius);
}

double TALVENMicArray::snapAngle(double angle) {
  // The limit itself does not snap: 87.5 is 2.5 away from 90 and becomes 90, while 87 is exactly 3
  // away and stays 87. An angle such as 12.34 meets no snap and becomes 12.3.
  for (const double snap : kSnapAngles)
    if (std::abs(angle - snap) < kSnapReach) return snap;
  return std::round(angle * 10) / 10;  // std::round takes halves away from zero
}
