/*
 * Turns shape descriptions into triangle or line meshes and caches them. formOf splits a shape
 * into a normalised mesh key and a scale, so that shapes differing just in size can share one
 * mesh; meshFor finds that key in the cache or has build pick the builder for its type, and
 * boundsOf scales the mesh's bounds back to the real size. The builders feed MeshBuilder, which
 * settles the winding of triangles and works out the bounds. The cache is a static map without a
 * lock, so calls must stay on one thread.
 */
#include "scene3d/shape_mesh.h"

#include "scene3d/text_layout.h"
#include "scene3d/vec_math.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <numbers>
#include <unordered_map>

namespace scene3d {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int kRoundSegments = 48;  // around cones and tori, as spheres and cylinders by default
constexpr int kChamferSteps = 4;    // across a chamfered edge

// Collects vertices and triangles; each triangle is wound to face `outward`.
class MeshBuilder {
 public:
  // Returns the new vertex's index: three floats are stored per vertex, so six floats in the list
  // mean index 1.
  uint32_t vertex(TALVENVec3 p, double u = 0, double v = 0) {
    mesh_.positions.insert(mesh_.positions.end(), {float(p.x), float(p.y), float(p.z)});
    mesh_.uvs.insert(mesh_.uvs.end(), {float(u), float(v)});
    return uint32_t(mesh_.positions.size() / 3 - 1);
  }
  void triangle(uint32_t a, uint32_t b, uint32_t c, TALVENVec3 outward) {
    // The right-hand normal of a, b, c is compared with `outward`, of which just the side matters,
    // not its length or exact direction. The kept triangles run counter-clockwise seen from
    // outside.
    const TALVENVec3 n = cross(at(b) - at(a), at(c) - at(a));
    if (length(n) == 0) return;  // degenerate (a pole or a zero-sized side)
    if (dot(n, outward) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  // A grid of (rows + 1) × (cols + 1) vertices from point(r, c); `outward` at each cell.
  void grid(int rows, int cols, const std::function<TALVENVec3(int, int)>& point,
            const std::function<TALVENVec3(int, int)>& outward) {
    // Indices start after the vertices already there, since one builder may take several grids, as
    // box does for its six faces.
    const uint32_t first = uint32_t(mesh_.positions.size() / 3);
    // Row 0 gets v = 1 and the last row v = 0; u runs from 0 to 1 along the columns. On a closed
    // surface the last column repeats the first one's positions with u = 1, so 48 segments use 49
    // columns and the texture does not run backwards at the seam.
    for (int r = 0; r <= rows; ++r)
      for (int c = 0; c <= cols; ++c) vertex(point(r, c), double(c) / cols, 1 - double(r) / rows);
    const auto index = [&](int r, int c) { return first + uint32_t(r * (cols + 1) + c); };
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const TALVENVec3 o = outward(r, c);
        triangle(index(r, c), index(r + 1, c), index(r, c + 1), o);
        triangle(index(r, c + 1), index(r + 1, c), index(r + 1, c + 1), o);
      }
  }
  // A flat disc of `radius` at height y facing `outward` (± y).
  void disc(double radius, double y, int segments, TALVENVec3 outward) {
    // A pointed cone gets no cap at its tip.
    if (radius <= 0) return;
    const uint32_t centre = vertex({0, y, 0}, 0.5, 0.5);
    for (int i = 0; i < segments; ++i) {
      const double a0 = 2 * pi * i / segments, a1 = 2 * pi * (i + 1) / segments;
      // Rim vertices are not shared between neighbouring segments: 48 segments make 97 vertices
      // with the centre.
      const uint32_t p0 = vertex({radius * std::sin(a0), y, radius * std::cos(a0)});
      const uint32_t p1 = vertex({radius * std::sin(a1), y, radius * std::cos(a1)});
      triangle(centre, p0, p1, outward);
    }
  }
  Mesh finish(bool lines = false) {
    mesh_.lines = lines;
    // An empty mesh keeps the bounds it was created with.
    if (!mesh_.positions.empty()) {
      TALVENVec3 lo = at(0), hi = at(0);
      for (size_t i = 1; i < mesh_.positions.size() / 3; ++i) {
        const TALVENVec3 p = at(uint32_t(i));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
      mesh_.min = lo;
      mesh_.max = hi;
    }
    // The mesh is moved out, so finish comes last and the builder is not used again.
    return std::move(mesh_);
  }
  // Direct access for line indices, which come in pairs and so cannot go through triangle.
  Mesh& mesh() { return mesh_; }

 private:
  TALVENVec3 at(uint32_t i) const {
    return {mesh_.positions[3 * i], mesh_.positions[3 * i + 1], mesh_.positions[3 * i + 2]};
  }
  Mesh mesh_;
};

// Angle 0 points along +z and a quarter turn along +x.
TALVENVec3 around(double angle, double radius, double y) {
  return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

Mesh sphere(const TALVENSphereShape& s) {
  MeshBuilder b;
  // A count of 48 gives 48 slices and 24 rings; a zero or negative count still gives a closed body
  // of 3 slices and 2 rings.
  const int slices = std::max(s.segmentCount, 3), rings = std::max(s.segmentCount / 2, 2);
  const auto point = [&](int r, int c) {
    const double theta = pi * r / rings;
    return around(2 * pi * c / slices, s.radius * std::sin(theta), s.radius * std::cos(theta));
  };
  // The sum of two opposite corners points from the centre out through the cell.
  b.grid(rings, slices, point, [&](int r, int c) { return point(r, c) + point(r + 1, c + 1); });
  return b.finish();
}

Mesh cylinderOrCone(double topRadius, double bottomRadius, double height, int segments) {
  MeshBuilder b;
  segments = std::max(segments, 3);
  const double h = height / 2;
  // Row 0 is the top rim, row 1 the bottom one. The outward direction is level and taken at the
  // middle of the cell; a cone's side really tilts, but the level direction still lies on its
  // outer side.
  b.grid(1, segments, [&](int r, int c) { return around(2 * pi * c / segments, r ? bottomRadius : topRadius, r ? -h : h); },
         [&](int, int c) { return around(2 * pi * (c + 0.5) / segments, 1, 0); });
  b.disc(topRadius, h, segments, {0, 1, 0});
  b.disc(bottomRadius, -h, segments, {0, -1, 0});
  return b.finish();
}

Mesh torus(const TALVENTorusShape& t) {
  MeshBuilder b;
  const int ring = kRoundSegments, pipe = kRoundSegments / 2;
  const auto centre = [&](int c) { return around(2 * pi * c / ring, t.ringRadius, 0); };
  const auto point = [&](int r, int c) {
    // Beta 0 is the outermost line of the pipe and a quarter turn its top.
    const double beta = 2 * pi * r / pipe;
    const TALVENVec3 out = normalized(centre(c));
    return centre(c) + out * (t.pipeRadius * std::cos(beta)) + TALVENVec3{0, t.pipeRadius * std::sin(beta), 0};
  };
  b.grid(pipe, ring, point, [&](int r, int c) {
    const TALVENVec3 mid = (point(r, c) + point(r + 1, c + 1)) * 0.5;
    // Measured from the pipe's centre line, not from the origin: on the inner side of the ring the
    // surface faces the axis, and a direction from the origin would turn those triangles inside
    // out.
    return mid - around(2 * pi * (c + 0.5) / ring, t.ringRadius, 0);
  });
  return b.finish();
}

// Coordinates across one side of a box: the ends, and steps over each rounded edge.
std::vector<double> boxSteps(double half, double chamfer) {
  // A sharp edge needs just the two ends. With half 1 and chamfer 0.2 the steps are −1, −0.95,
  // −0.9, −0.85, −0.8 and the same mirrored from 0.8 to 1, with one wide cell between.
  if (chamfer <= 0) return {-half, half};
  std::vector<double> steps;
  for (int i = 0; i <= kChamferSteps; ++i) steps.push_back(-half + chamfer * i / kChamferSteps);
  for (int i = 0; i <= kChamferSteps; ++i) {
    const double v = half - chamfer + chamfer * i / kChamferSteps;
    // When the chamfer takes up the whole half side, both runs meet at 0; skipping the repeat
    // leaves 9 steps and no empty cell.
    if (v > steps.back()) steps.push_back(v);
  }
  return steps;
}

Mesh box(const TALVENBoxShape& s) {
  MeshBuilder b;
  const TALVENVec3 half{s.width / 2, s.height / 2, s.length / 2};
  // Limited to half the shortest side, so that the inner box does not turn inside out and the
  // clamps in round keep low ≤ high. A 2 × 1 × 4 box asked for 3 gets 0.5.
  const double chamfer = std::clamp(s.chamferRadius, 0.0, std::min({half.x, half.y, half.z}));
  const TALVENVec3 inner = half - TALVENVec3{chamfer, chamfer, chamfer};
  // A point on the box's faces goes to the rounded surface: the nearest point of
  // the inner box plus the chamfer radius away from it.
  const auto round = [&](TALVENVec3 q) {
    const TALVENVec3 core{std::clamp(q.x, -inner.x, inner.x), std::clamp(q.y, -inner.y, inner.y),
                          std::clamp(q.z, -inner.z, inner.z)};
    // With half sides 1 and chamfer 0.2 the corner (1, 1, 1) has core (0.8, 0.8, 0.8) and moves to
    // about 0.915 on each axis, while the face centre (1, 0, 0) stays put. Neighbouring faces send
    // their shared edge to the same points, so no gap opens.
    return chamfer > 0 ? core + normalized(q - core) * chamfer : q;
  };
  const double halves[3] = {half.x, half.y, half.z};
  for (int axis = 0; axis < 3; ++axis)
    for (int sign : {-1, 1}) {
      // The two axes that span the face: for axis 1 (y), u runs along z and v along x.
      const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
      const std::vector<double> us = boxSteps(halves[ua], chamfer), vs = boxSteps(halves[va], chamfer);
      const auto point = [&](int r, int c) {
        double q[3];
        q[axis] = sign * halves[axis];
        q[ua] = us[size_t(c)];
        q[va] = vs[size_t(r)];
        return round({q[0], q[1], q[2]});
      };
      TALVENVec3 normal;
      (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = sign;
      // The flat face's normal also serves the rounded cells: they lean less than a right angle
      // away from it, so the winding test comes out right.
      b.grid(int(vs.size()) - 1, int(us.size()) - 1, point, [normal](int, int) { return normal; });
    }
  return b.finish();
}

Mesh plane(const TALVENPlaneShape& s) {
  MeshBuilder b;
  const double w = s.width / 2, h = s.height / 2;
  // Stands in the xy plane facing +z, row 0 being the top edge.
  b.grid(1, 1, [&](int r, int c) { return TALVENVec3{c ? w : -w, r ? -h : h, 0}; },
         [](int, int) { return TALVENVec3{0, 0, 1}; });
  return b.finish();
}

using Point2 = std::pair<double, double>;

// Twice the signed area of o, a, b: positive for a counter-clockwise turn, 0 for points in a line.
// (0, 0), (1, 0), (0, 1) gives 1.
double cross2(Point2 o, Point2 a, Point2 b) {
  return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Triangles of a simple polygon (counter-clockwise) by ear clipping.
std::vector<std::array<size_t, 3>> triangulate(const std::vector<Point2>& p) {
  std::vector<std::array<size_t, 3>> out;
  std::vector<size_t> left(p.size());
  for (size_t i = 0; i < p.size(); ++i) left[i] = i;
  const auto inside = [&](Point2 x, size_t a, size_t b, size_t c) {
    // Points on the border count as inside, so a corner touching another vertex is not taken as an
    // ear. The test relies on a, b, c being counter-clockwise.
    return cross2(p[a], p[b], x) >= 0 && cross2(p[b], p[c], x) >= 0 && cross2(p[c], p[a], x) >= 0;
  };
  while (left.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < left.size() && !clipped; ++i) {
      // The neighbours wrap round, so the first corner's predecessor is the last one left.
      const size_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
      // Corners on a straight line are passed over too, as their triangle would have no area.
      if (cross2(p[a], p[b], p[c]) <= 0) continue;  // reflex corner
      bool ear = true;
      for (size_t k : left)
        if (k != a && k != b && k != c && inside(p[k], a, b, c)) ear = false;
      if (!ear) continue;
      out.push_back({a, b, c});
      // One corner goes per pass and the search starts over, because its neighbours now have new
      // angles. A square loses one corner here and its last three make the second triangle.
      left.erase(left.begin() + std::ptrdiff_t(i));
      clipped = true;
    }
    if (!clipped) break;  // not a simple polygon: fan out what is left
  }
  // In the usual case three corners are left and this adds the final triangle.
  for (size_t i = 1; i + 1 < left.size(); ++i) out.push_back({left[0], left[i], left[i + 1]});
  return out;
}

Mesh extruded(const TALVENExtrudedShape& s) {
  MeshBuilder b;
  std::vector<Point2> p = s.points;
  if (p.size() < 3) return b.finish();
  double area = 0;
  // The sum is twice the signed area, negative for clockwise points. Those are reversed, since
  // both triangulate and the side walls' outward direction count on counter-clockwise order.
  for (size_t i = 0; i < p.size(); ++i) area += cross2({0, 0}, p[i], p[(i + 1) % p.size()]);
  if (area < 0) std::reverse(p.begin(), p.end());
  double lo[2] = {p[0].first, p[0].second}, hi[2] = {lo[0], lo[1]};
  for (const auto& [x, y] : p) {
    lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y), hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
  }
  const auto uv = [&](Point2 q, int k) {
    // Stretches the image over the outline's bounding box: with x from 2 to 6, the point 3 gets
    // 0.25. An outline without extent on an axis gets 0 instead of a division by zero.
    const double span = hi[k] - lo[k];
    return span > 0 ? ((k ? q.second : q.first) - lo[k]) / span : 0.0;
  };
  const double h = s.depth / 2;
  const auto triangles = triangulate(p);
  for (int side : {1, -1}) {
    if (side < 0 && h <= 0) break;  // a flat polygon has one face
    std::vector<uint32_t> ids;
    for (const Point2& q : p) ids.push_back(b.vertex({q.first, q.second, side * h}, uv(q, 0), uv(q, 1)));
    // The same triangles serve front and back; triangle turns their winding for the side facing
    // −z.
    for (const auto& t : triangles) b.triangle(ids[t[0]], ids[t[1]], ids[t[2]], {0, 0, double(side)});
  }
  if (h > 0)
    for (size_t i = 0; i < p.size(); ++i) {
      const Point2 q0 = p[i], q1 = p[(i + 1) % p.size()];
      // The edge turned a quarter clockwise, which points out of a counter-clockwise outline: the
      // edge (0, 0) to (1, 0) gives (0, −1). Its length does not matter.
      const TALVENVec3 outward{q1.second - q0.second, q0.first - q1.first, 0};
      const uint32_t a = b.vertex({q0.first, q0.second, h}), c = b.vertex({q1.first, q1.second, h});
      const uint32_t d = b.vertex({q0.first, q0.second, -h}), e = b.vertex({q1.first, q1.second, -h});
      b.triangle(a, d, c, outward);
      b.triangle(c, d, e, outward);
    }
  return b.finish();
}

Mesh text(const TALVENTextShape& s) {
  MeshBuilder b;
  const TextBox box = textBounds(s);
  b.grid(1, 1, [&](int r, int c) { return TALVENVec3{c ? box.max.x : box.min.x, r ? box.min.y : box.max.y, 0}; },
         [](int, int) { return TALVENVec3{0, 0, 1}; });
  Mesh mesh = b.finish();
  // The drawn quad is flat at z = 0; the bounds alone take their depth from the text box, so
  // boundsOf reports the text's full thickness.
  mesh.min.z = box.min.z;
  mesh.max.z = box.max.z;
  return mesh;
}

Mesh lines(const TALVENLineShape& s) {
  MeshBuilder b;
  for (const TALVENVec3& v : s.vertices) b.vertex(v);
  const int count = int(s.vertices.size());
  // A segment naming a missing vertex is dropped whole: with 3 vertices, {1, 3} adds nothing. The
  // others keep their order, two indices each.
  for (const auto& [from, to] : s.segments)
    if (from >= 0 && to >= 0 && from < count && to < count)
      b.mesh().indices.insert(b.mesh().indices.end(), {uint32_t(from), uint32_t(to)});
  return b.finish(true);
}

Mesh build(const TALVENShape& shape) {
  return std::visit(
      [](const auto& s) -> Mesh {
        using S = std::decay_t<decltype(s)>;
        // One branch remains for each shape type. A new type needs a line here, or the lambda
        // would end without returning a mesh.
        if constexpr (std::is_same_v<S, TALVENSphereShape>) return sphere(s);
        if constexpr (std::is_same_v<S, TALVENBoxShape>) return box(s);
        if constexpr (std::is_same_v<S, TALVENCylinderShape>) return cylinderOrCone(s.radius, s.radius, s.height, s.radialSegmentCount);
        // Cones carry no segment count of their own, so the fixed one is used.
        if constexpr (std::is_same_v<S, TALVENConeShape>) return cylinderOrCone(s.topRadius, s.bottomRadius, s.height, kRoundSegments);
        if constexpr (std::is_same_v<S, TALVENPlaneShape>) return plane(s);
        if constexpr (std::is_same_v<S, TALVENExtrudedShape>) return extruded(s);
        if constexpr (std::is_same_v<S, TALVENTextShape>) return text(s);
        if constexpr (std::is_same_v<S, TALVENTorusShape>) return torus(s);
        if constexpr (std::is_same_v<S, TALVENLineShape>) return lines(s);
      },
      shape);
}

// The result depends on the order of the values, so a box's width and height can trade places
// without the same hash being expected. Unsigned overflow just wraps.
void mix(size_t& seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
// −0 and 0 compare equal but have different bits, and a hash map needs equal keys to hash alike;
// adding 0.0 makes both +0.
void mix(size_t& seed, double value) { mix(seed, size_t(std::bit_cast<uint64_t>(value + 0.0))); }  // −0 as 0
void mix(size_t& seed, int value) { mix(seed, size_t(value)); }

}  // namespace

ShapeForm formOf(const TALVENShape& shape) {
  return std::visit(
      [&shape](const auto& s) -> ShapeForm {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, TALVENSphereShape>) {
          // Radius 3 becomes the unit sphere scaled by 3. The segment count stays in the key
          // because it changes the mesh itself.
          return {TALVENSphereShape{1, s.segmentCount}, {s.radius, s.radius, s.radius}};
        } else if constexpr (std::is_same_v<S, TALVENBoxShape>) {
          // A chamfered box falls through to its own exact mesh, as uneven scaling would distort
          // the rounded edges.
          if (s.chamferRadius <= 0) return {TALVENBoxShape{1, 1, 1, 0}, {s.width, s.height, s.length}};
        } else if constexpr (std::is_same_v<S, TALVENCylinderShape>) {
          return {TALVENCylinderShape{1, 1, s.radialSegmentCount}, {s.radius, s.height, s.radius}};
        } else if constexpr (std::is_same_v<S, TALVENPlaneShape>) {
          return {TALVENPlaneShape{1, 1}, {s.width, s.height, 1}};
        } else if constexpr (std::is_same_v<S, TALVENConeShape>) {
          const double r = std::max(s.topRadius, s.bottomRadius);
          // Radii 1 and 2 with height 4 become 0.5 and 1 with height 1, scaled by (2, 4, 2). Two
          // cones share a mesh when their radii have the same ratio. With no positive radius there
          // is nothing to divide by, and the shape is its own key.
          if (r > 0) return {TALVENConeShape{s.topRadius / r, s.bottomRadius / r, 1}, {r, s.height, r}};
        } else if constexpr (std::is_same_v<S, TALVENTorusShape>) {
          if (s.ringRadius > 0)
            return {TALVENTorusShape{1, s.pipeRadius / s.ringRadius}, {s.ringRadius, s.ringRadius, s.ringRadius}};
        }
        // Extruded shapes, texts, lines and the cases passed over above keep their real size in
        // the mesh, hence scale 1.
        return {shape, {1, 1, 1}};
      },
      shape);
}

// Meant for the mesh part of a ShapeForm; a raw shape works too but takes an entry of its own for
// each size.
std::shared_ptr<const Mesh> meshFor(const TALVENShape& key) {
  static std::unordered_map<TALVENShape, std::shared_ptr<const Mesh>, ShapeHash> cache;
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  // Texts and odd sizes come and go: drop meshes nobody holds before the cache grows large.
  if (cache.size() >= 1024) std::erase_if(cache, [](const auto& entry) { return entry.second.use_count() == 1; });
  auto mesh = std::make_shared<const Mesh>(build(key));
  cache.emplace(key, mesh);
  return mesh;
}

Bounds boundsOf(const TALVENShape& shape) {
  const ShapeForm form = formOf(shape);
  const auto mesh = meshFor(form.mesh);
  // A plain 2 × 4 × 6 box has unit bounds of ±0.5, which become ±1, ±2 and ±3.
  const auto scaled = [&](TALVENVec3 v) { return TALVENVec3{v.x * form.scale.x, v.y * form.scale.y, v.z * form.scale.z}; };
  return {scaled(mesh->min), scaled(mesh->max)};
}

size_t ShapeHash::operator()(const TALVENShape& shape) const {
  // Starting from the type's index keeps, say, a box and a cone with the same numbers apart.
  size_t seed = shape.index();
  std::visit(
      [&seed](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, TALVENSphereShape>) {
          mix(seed, s.radius), mix(seed, s.segmentCount);
        } else if constexpr (std::is_same_v<S, TALVENBoxShape>) {
          mix(seed, s.width), mix(seed, s.height), mix(seed, s.length), mix(seed, s.chamferRadius);
        } else if constexpr (std::is_same_v<S, TALVENCylinderShape>) {
          mix(seed, s.radius), mix(seed, s.height), mix(seed, s.radialSegmentCount);
        } else if constexpr (std::is_same_v<S, TALVENPlaneShape>) {
          mix(seed, s.width), mix(seed, s.height);
        } else if constexpr (std::is_same_v<S, TALVENConeShape>) {
          mix(seed, s.topRadius), mix(seed, s.bottomRadius), mix(seed, s.height);
        } else if constexpr (std::is_same_v<S, TALVENTorusShape>) {
          mix(seed, s.ringRadius), mix(seed, s.pipeRadius);
        } else if constexpr (std::is_same_v<S, TALVENExtrudedShape>) {
          mix(seed, s.depth);
          for (const auto& [x, y] : s.points) mix(seed, x), mix(seed, y);
        } else if constexpr (std::is_same_v<S, TALVENTextShape>) {
          // Each field that goes in must also take part in comparing shapes, or equal keys could
          // hash differently and be built twice.
          mix(seed, std::hash<std::string>{}(s.text)), mix(seed, s.fontSize), mix(seed, s.extrusionDepth);
          mix(seed, int(s.weight)), mix(seed, int(s.monospaced)), mix(seed, s.flatness);
        } else if constexpr (std::is_same_v<S, TALVENLineShape>) {
          for (const TALVENVec3& v : s.vertices) mix(seed, v.x), mix(seed, v.y), mix(seed, v.z);
          for (const auto& [a, b] : s.segments) mix(seed, a), mix(seed, b);
        }
      },
      shape);
  return seed;
}

}  // namespace scene3d
