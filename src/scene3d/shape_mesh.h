#pragma once
// Triangle and line meshes of the shapes, shared by the renderer and picking.
// Shapes that differ only in size share one unit mesh and a scale (every
// sphere of a segment count is the unit sphere scaled), so a shape that
// changes in place costs no new mesh and spheres draw instanced. Main thread.
#include "mixer/scene_node.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace scene3d {

struct Mesh {
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<float> uvs;        // u, v per vertex (0 … 1 over images and text)
  std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside; pairs when `lines`
  bool lines = false;
  TALVENVec3 min, max;  // bounds of the positions
};

// A shape as a mesh key and the scale that sizes that mesh to the shape.
struct ShapeForm {
  TALVENShape mesh;
  TALVENVec3 scale{1, 1, 1};
};
ShapeForm formOf(const TALVENShape& shape);

// The mesh of a key from formOf, built on first use and cached.
std::shared_ptr<const Mesh> meshFor(const TALVENShape& meshKey);

// The box the shape covers in its node's space.
struct Bounds {
  TALVENVec3 min, max;
};
Bounds boundsOf(const TALVENShape& shape);

struct ShapeHash {
  size_t operator()(const TALVENShape& shape) const;
};

}  // namespace scene3d
