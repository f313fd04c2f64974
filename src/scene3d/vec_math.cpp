/*
 * Builds, combines and takes apart the matrices that place, turn and project things in the scene.
 * Most builders start from the identity that a new Mat4 holds and overwrite just the cells they
 * need, so the bottom row stays 0, 0, 0, 1 except in a projection. The euler pair must keep the
 * same axis order and signs, and lookRotation joins an orthonormal basis with a shortest-arc turn.
 */
#include "scene3d/vec_math.h"

#include <algorithm>

namespace scene3d {

// The product applies b first and then a: translation(t) * scaling(s) scales a point and then
// moves it.
Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, col);
      r(row, col) = sum;
    }
  return r;
}

Mat4 translation(TALVENVec3 t) {
  Mat4 r;
  r.setColumn(3, t);
  return r;
}

Mat4 scaling(TALVENVec3 s) {
  Mat4 r;
  r(0, 0) = s.x;
  r(1, 1) = s.y;
  r(2, 2) = s.z;
  return r;
}

// Angles are in radians. Changing the order of the product here also changes which cells
// eulerAnglesOf must read.
Mat4 eulerRotation(TALVENVec3 e) {
  const double cx = std::cos(e.x), sx = std::sin(e.x);
  const double cy = std::cos(e.y), sy = std::sin(e.y);
  const double cz = std::cos(e.z), sz = std::sin(e.z);
  Mat4 rx, ry, rz;
  rx(1, 1) = cx, rx(1, 2) = -sx, rx(2, 1) = sx, rx(2, 2) = cx;
  ry(0, 0) = cy, ry(0, 2) = sy, ry(2, 0) = -sy, ry(2, 2) = cy;
  rz(0, 0) = cz, rz(0, 1) = -sz, rz(1, 0) = sz, rz(1, 1) = cz;
  return ry * rx * rz;
}

// Pitch comes back within ±90°, so a larger pitch returns as other angles that make the same
// rotation. The clamp absorbs rounding: a cell slightly beyond ±1 would make asin return NaN.
TALVENVec3 eulerAnglesOf(const Mat4& r) {
  // Ry·Rx·Rz has −sin(pitch) at row 1, column 2, and cos(pitch) times the
  // sines and cosines of the other two angles around it.
  const double pitch = std::asin(std::clamp(-r(1, 2), -1.0, 1.0));
  // Here yaw and roll turn about the same line, so only their combination can be read. Pitch 90°,
  // yaw 30° and roll 10° come back as yaw 20° and roll 0, which is the same matrix.
  if (std::abs(std::cos(pitch)) < 1e-12)  // looking straight up or down: fold roll into yaw
    return {pitch, std::atan2(-r(2, 0), r(0, 0)), 0};
  return {pitch, std::atan2(r(0, 2), r(2, 2)), std::atan2(r(1, 0), r(1, 1))};
}

Mat4 basis(TALVENVec3 x, TALVENVec3 y, TALVENVec3 z) {
  Mat4 r;
  r.setColumn(0, x);
  r.setColumn(1, y);
  r.setColumn(2, z);
  return r;
}

// A mirrored axis stays mirrored and a zero column stays zero, so the result is a pure rotation
// only for a matrix without either. For scaling({-2, 1, 1}) the first column becomes (-1, 0, 0),
// while scaleOf reports 2 without the sign.
Mat4 rotationPart(const Mat4& m) {
  return basis(normalized(m.column(0)), normalized(m.column(1)), normalized(m.column(2)));
}

TALVENVec3 scaleOf(const Mat4& m) { return {length(m.column(0)), length(m.column(1)), length(m.column(2))}; }

TALVENVec3 transformPoint(const Mat4& m, TALVENVec3 p) {
  const double x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
  const double y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
  const double z = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3);
  const double w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
  // With w = 0 the point lies at infinity and has no quotient, so the undivided coordinates are
  // returned. Skipping w = 1 spares affine matrices the division.
  return w != 0 && w != 1 ? TALVENVec3{x / w, y / w, z / w} : TALVENVec3{x, y, z};
}

// Leaves out column 3, so a translation has no effect; the length still changes with the matrix's
// scale.
TALVENVec3 transformDirection(const Mat4& m, TALVENVec3 d) {
  return {m(0, 0) * d.x + m(0, 1) * d.y + m(0, 2) * d.z, m(1, 0) * d.x + m(1, 1) * d.y + m(1, 2) * d.z,
          m(2, 0) * d.x + m(2, 1) * d.y + m(2, 2) * d.z};
}

std::optional<Mat4> inverse(const Mat4& a) {
  // Cofactor expansion by 2×2 sub-determinants of the upper and lower halves.
  const auto& m = a.m;
  // In this column-major storage s0 to s5 come from columns 0 and 1, and c0 to c5 from columns 2
  // and 3. The formulas serve row-major storage as well, because the inverse of a transpose is the
  // transpose of the inverse.
  const double s0 = m[0] * m[5] - m[4] * m[1], s1 = m[0] * m[6] - m[4] * m[2], s2 = m[0] * m[7] - m[4] * m[3];
  const double s3 = m[1] * m[6] - m[5] * m[2], s4 = m[1] * m[7] - m[5] * m[3], s5 = m[2] * m[7] - m[6] * m[3];
  const double c5 = m[10] * m[15] - m[14] * m[11], c4 = m[9] * m[15] - m[13] * m[11],
               c3 = m[9] * m[14] - m[13] * m[10];
  const double c2 = m[8] * m[15] - m[12] * m[11], c1 = m[8] * m[14] - m[12] * m[10],
               c0 = m[8] * m[13] - m[12] * m[9];
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // The test is for exactly 0, without a tolerance: a uniform scale of 1e-5 has a determinant of
  // about 1e-15 and still inverts. NaN or infinite input that reaches the determinant ends here
  // too.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  const double k = 1.0 / det;
  Mat4 r;
  auto& o = r.m;
  o[0] = (m[5] * c5 - m[6] * c4 + m[7] * c3) * k;
  o[1] = (-m[1] * c5 + m[2] * c4 - m[3] * c3) * k;
  o[2] = (m[13] * s5 - m[14] * s4 + m[15] * s3) * k;
  o[3] = (-m[9] * s5 + m[10] * s4 - m[11] * s3) * k;
  o[4] = (-m[4] * c5 + m[6] * c2 - m[7] * c1) * k;
  o[5] = (m[0] * c5 - m[2] * c2 + m[3] * c1) * k;
  o[6] = (-m[12] * s5 + m[14] * s2 - m[15] * s1) * k;
  o[7] = (m[8] * s5 - m[10] * s2 + m[11] * s1) * k;
  o[8] = (m[4] * c4 - m[5] * c2 + m[7] * c0) * k;
  o[9] = (-m[0] * c4 + m[1] * c2 - m[3] * c0) * k;
  o[10] = (m[12] * s4 - m[13] * s2 + m[15] * s0) * k;
  o[11] = (-m[8] * s4 + m[9] * s2 - m[11] * s0) * k;
  o[12] = (-m[4] * c3 + m[5] * c1 - m[6] * c0) * k;
  o[13] = (m[0] * c3 - m[1] * c1 + m[2] * c0) * k;
  o[14] = (-m[12] * s3 + m[13] * s1 - m[14] * s0) * k;
  o[15] = (m[8] * s3 - m[9] * s1 + m[10] * s0) * k;
  return r;
}

// zNear and zFar must differ and aspect must not be 0, as both are divided by. With near 1 and far
// 3 the depth row is -2, -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
Mat4 perspective(double fovY_rad, double aspect, double zNear, double zFar) {
  const double f = 1.0 / std::tan(fovY_rad / 2);
  Mat4 r;
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  r(2, 2) = (zFar + zNear) / (zNear - zFar);
  r(2, 3) = 2 * zFar * zNear / (zNear - zFar);
  // Makes w equal to -z, the distance in front of the camera, which transformPoint then divides
  // by. The identity's 1 in the last cell has to be cleared for that.
  r(3, 2) = -1;
  r(3, 3) = 0;
  return r;
}

namespace {

// The shortest-arc rotation taking unit vector a to unit vector b.
Mat4 arcRotation(TALVENVec3 a, TALVENVec3 b) {
  const double c = dot(a, b);
  // Nearly equal vectors have a cross product too short to give a reliable axis, so no turn is
  // made.
  if (c > 1 - 1e-12) return Mat4{};
  TALVENVec3 axis = cross(a, b);
  if (c < -1 + 1e-12) {  // opposite: turn half way round any axis normal to a
    // The helper axis must not run along a; with |a.x| below 0.9 the x axis is far enough away,
    // else y is.
    axis = cross(a, std::abs(a.x) < 0.9 ? TALVENVec3{1, 0, 0} : TALVENVec3{0, 1, 0});
  }
  axis = normalized(axis);
  const double angle = std::acos(std::clamp(c, -1.0, 1.0));
  const double s = std::sin(angle), k = 1 - std::cos(angle), x = axis.x, y = axis.y, z = axis.z;
  // Rodrigues' rotation formula.
  return basis({1 - k * (y * y + z * z), k * x * y + s * z, k * x * z - s * y},
               {k * x * y - s * z, 1 - k * (x * x + z * z), k * y * z + s * x},
               {k * x * z + s * y, k * y * z - s * x, 1 - k * (x * x + y * y)});
}

}  // namespace

Mat4 lookRotation(TALVENVec3 direction, TALVENVec3 worldUp, TALVENVec3 localFront) {
  const TALVENVec3 f = normalized(direction);
  // A zero direction has no heading, so the result is no turn at all.
  if (length(f) == 0) return Mat4{};
  TALVENVec3 side = cross(f, normalized(worldUp));
  // A zero worldUp lands here as well. Looking along (0, 1, 0), side becomes (0, 0, -1) and up (1,
  // 0, 0).
  if (length(side) < 1e-9) {
    // Looking along the up vector: any up normal to the direction will do.
    side = cross(f, std::abs(f.x) < 0.9 ? TALVENVec3{1, 0, 0} : TALVENVec3{0, 0, 1});
  }
  side = normalized(side);
  const TALVENVec3 up = cross(side, f);
  // The camera convention: −z looks along the direction, +y is up.
  const Mat4 towards = basis(side, up, -f);
  // Read from the right: localFront is first turned to -z, then the basis takes -z to the
  // direction, because its third column is -f.
  return towards * arcRotation(normalized(localFront), {0, 0, -1});
}

}  // namespace scene3d
