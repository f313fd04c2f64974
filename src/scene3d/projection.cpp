/*
 * Maps scene points to window points and back through a camera node, and finds the nodes under a
 * window point. The constructor fixes all matrices for one moment, so a moved camera or a resized
 * viewport needs a new ViewProjection. Picking unprojects the window point at depths 0 and 1 into
 * a ray, walks the shown nodes with the same pose context, and intersects the ray with each
 * geometry in that geometry's local space.
 */
#include "scene3d/projection.h"

#include "scene3d/shape_mesh.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace scene3d {

ViewProjection::ViewProjection(const Node& pointOfView, Viewport viewport, double now)
    : camera_(pointOfView.camera().value_or(Camera{})), viewport_(viewport) {
  // Must be set before worldMatrixOf, which reads the moment from the context. The camera rotation
  // is a result of that call and can be filled in only afterwards.
  context_.now = now;
  // The camera is drawn rigidly: its own scale does not zoom the view.
  const Mat4 world = worldMatrixOf(pointOfView, context_);
  cameraWorld_ = translation(translationOf(world)) * rotationPart(world);
  context_.cameraRotation = rotationPart(world);
  view_ = inverse(cameraWorld_).value_or(Mat4{});
  // A viewport without height would divide by zero, so it counts as square.
  const double aspect = viewport.height > 0 ? viewport.width / viewport.height : 1;
  projection_ = perspective(camera_.fieldOfView_deg * std::numbers::pi / 180, aspect, camera_.zNear, camera_.zFar);
  inverseViewProjection_ = inverse(projection_ * view_).value_or(Mat4{});
}

TALVENVec3 ViewProjection::project(TALVENVec3 p) const {
  // Normalized coordinates run from −1 to 1: x 0.5 in a viewport 800 wide starting at 0 gives 800
  // × 1.5 / 2 = 600.
  const TALVENVec3 ndc = transformPoint(projection_ * view_, p);
  return {viewport_.x + viewport_.width * (ndc.x + 1) / 2, viewport_.y + viewport_.height * (ndc.y + 1) / 2,
          (ndc.z + 1) / 2};
}

TALVENVec3 ViewProjection::unproject(TALVENVec3 w) const {
  // The exact reverse of the mapping in project; the viewport's width and height must not be 0.
  const TALVENVec3 ndc{2 * (w.x - viewport_.x) / viewport_.width - 1, 2 * (w.y - viewport_.y) / viewport_.height - 1,
                       2 * w.z - 1};
  return transformPoint(inverseViewProjection_, ndc);
}

namespace {

constexpr double kNoHit = std::numeric_limits<double>::infinity();

// Nearest t ≥ 0 where o + t·d meets the unit sphere.
double unitSphereHit(TALVENVec3 o, TALVENVec3 d) {
  // Solves a·t² + b·t + c = 0. From (0, 0, 3) along (0, 0, −1): a 1, b −6, c 8, disc 4, so the
  // roots are 2 and 4 and 2 is returned. From the centre the near root is −1, so the far one, 1,
  // counts.
  const double a = dot(d, d), b = 2 * dot(o, d), c = dot(o, o) - 1;
  const double disc = b * b - 4 * a * c;
  if (a == 0 || disc < 0) return kNoHit;
  const double root = std::sqrt(disc);
  const double near = (-b - root) / (2 * a), far = (-b + root) / (2 * a);
  return near >= 0 ? near : far >= 0 ? far : kNoHit;
}

// Whether o + t·d passes through the box (slab test).
bool meetsBox(TALVENVec3 o, TALVENVec3 d, TALVENVec3 lo, TALVENVec3 hi) {
  double tMin = 0, tMax = kNoHit;
  const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z},
               his[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    // A ray parallel to this pair of faces never crosses them, so it has to start between them;
    // dividing by the zero component is avoided.
    if (ds[k] == 0) {
      if (os[k] < los[k] || os[k] > his[k]) return false;
      continue;
    }
    double t0 = (los[k] - os[k]) / ds[k], t1 = (his[k] - os[k]) / ds[k];
    // A negative direction meets the upper face first; the swap keeps t0 as the entry and t1 as
    // the exit.
    if (t0 > t1) std::swap(t0, t1);
    tMin = std::max(tMin, t0);
    tMax = std::min(tMax, t1);
    if (tMin > tMax) return false;
  }
  return true;
}

// Nearest t ≥ 0 where o + t·d meets a triangle of the mesh (either side; Möller–Trumbore).
double meshHit(const Mesh& mesh, TALVENVec3 o, TALVENVec3 d) {
  if (!meetsBox(o, d, mesh.min, mesh.max)) return kNoHit;
  const auto vertex = [&](uint32_t i) {
    return TALVENVec3{mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]};
  };
  double best = kNoHit;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const TALVENVec3 a = vertex(mesh.indices[i]), e1 = vertex(mesh.indices[i + 1]) - a,
                     e2 = vertex(mesh.indices[i + 2]) - a;
    const TALVENVec3 p = cross(d, e2);
    const double det = dot(e1, p);
    // The ray runs along the triangle's plane, or the triangle has no area. Taking the absolute
    // value lets both facings count.
    if (std::abs(det) < 1e-15) continue;
    const double inv = 1 / det;
    const TALVENVec3 s = o - a;
    // u and v are the hit's weights along e1 and e2; it lies inside when both are at least 0 and
    // their sum is at most 1.
    const double u = dot(s, p) * inv;
    if (u < 0 || u > 1) continue;
    const TALVENVec3 q = cross(s, e1);
    const double v = dot(d, q) * inv;
    if (v < 0 || u + v > 1) continue;
    const double t = dot(e2, q) * inv;
    if (t >= 0 && t < best) best = t;
  }
  return best;
}

}  // namespace

std::vector<Hit> hitTest(Node& top, const ViewProjection& camera, double x, double y) {
  const TALVENVec3 start = camera.unproject({x, y, 0});
  // Unit length makes t a world distance, so hits on different nodes can be sorted against each
  // other.
  const TALVENVec3 dir = normalized(camera.unproject({x, y, 1}) - start);
  std::vector<Hit> hits;
  forEachShown(top, camera.poseContext(), [&](const Node& node, const Mat4& world, double) {
    const auto& geometry = node.geometry();
    if (!geometry || std::holds_alternative<TALVENLineShape>(geometry->shape)) return;
    const ShapeForm form = formOf(geometry->shape);
    // The form's scale goes into the matrix, so the ray is tested against the unscaled mesh or
    // unit sphere.
    const auto toLocal = inverse(world * scaling(form.scale));
    if (!toLocal) return;  // flattened to nothing
    // Along the local ray t keeps its meaning: the world distance along `dir`.
    const TALVENVec3 o = transformPoint(*toLocal, start), d = transformDirection(*toLocal, dir);
    const double t = std::holds_alternative<TALVENSphereShape>(form.mesh) ? unitSphereHit(o, d)
                                                                           : meshHit(*meshFor(form.mesh), o, d);
    if (t == kNoHit) return;
    // The tree is the caller's to change: hand back nodes it can edit.
    hits.push_back({std::const_pointer_cast<Node>(node.shared_from_this()), start + dir * t, t});
  });
  // Stable, so nodes hit at equal distances stay in tree order.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
  return hits;
}

}  // namespace scene3d
