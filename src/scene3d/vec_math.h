#pragma once
// Vector and 4×4 matrix arithmetic of the 3D scene, in double precision.
// Matrices are column-major and act on column vectors (p' = M·p), as OpenGL's.
// Plain functions, any thread.
#include "mixer/scene_node.h"

#include <array>
#include <cmath>
#include <optional>

inline TALVENVec3 operator+(TALVENVec3 a, TALVENVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TALVENVec3 operator-(TALVENVec3 a, TALVENVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TALVENVec3 operator-(TALVENVec3 a) { return {-a.x, -a.y, -a.z}; }
inline TALVENVec3 operator*(TALVENVec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline TALVENVec3 operator*(double k, TALVENVec3 a) { return a * k; }

namespace scene3d {

inline double dot(TALVENVec3 a, TALVENVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TALVENVec3 cross(TALVENVec3 a, TALVENVec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(TALVENVec3 a) { return std::sqrt(dot(a, a)); }
// The zero vector stays zero.
inline TALVENVec3 normalized(TALVENVec3 a) {
  const double l = length(a);
  return l > 0 ? a * (1.0 / l) : a;
}
inline TALVENVec3 lerp(TALVENVec3 a, TALVENVec3 b, double t) { return a + (b - a) * t; }

struct Mat4 {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // identity
  friend bool operator==(const Mat4&, const Mat4&) = default;
  double& operator()(int row, int col) { return m[size_t(col * 4 + row)]; }
  double operator()(int row, int col) const { return m[size_t(col * 4 + row)]; }
  TALVENVec3 column(int col) const { return {(*this)(0, col), (*this)(1, col), (*this)(2, col)}; }
  void setColumn(int col, TALVENVec3 v) {
    (*this)(0, col) = v.x;
    (*this)(1, col) = v.y;
    (*this)(2, col) = v.z;
  }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Mat4 translation(TALVENVec3 t);
Mat4 scaling(TALVENVec3 s);
// Euler angles (pitch about x, yaw about y, roll about z) as the matrix
// Ry·Rx·Rz: a point is turned about z first, then about x, then about y, so a
// yaw turns whatever pitch and roll made about the vertical.
Mat4 eulerRotation(TALVENVec3 euler);
// The Euler angles of a pure rotation, the inverse of eulerRotation.
TALVENVec3 eulerAnglesOf(const Mat4& rotation);
// A rotation whose columns are the given orthonormal axes.
Mat4 basis(TALVENVec3 x, TALVENVec3 y, TALVENVec3 z);
// The matrix with its basis columns normalised and its translation dropped.
Mat4 rotationPart(const Mat4& m);
TALVENVec3 scaleOf(const Mat4& m);  // lengths of the basis columns
inline TALVENVec3 translationOf(const Mat4& m) { return m.column(3); }
TALVENVec3 transformPoint(const Mat4& m, TALVENVec3 p);  // with the perspective divide
TALVENVec3 transformDirection(const Mat4& m, TALVENVec3 d);
// The general inverse; none for a singular matrix.
std::optional<Mat4> inverse(const Mat4& m);
// OpenGL's perspective projection: clip depth −1 at `zNear`, +1 at `zFar`.
Mat4 perspective(double fovY_rad, double aspect, double zNear, double zFar);
// The rotation that turns `localFront` to point along `direction` with the
// local up as close to `worldUp` as the direction allows.
Mat4 lookRotation(TALVENVec3 direction, TALVENVec3 worldUp, TALVENVec3 localFront);

}  // namespace scene3d
