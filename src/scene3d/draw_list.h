#pragma once
// What one frame draws, in order: every shown node with geometry whose
// opacity is above 0, by rendering order; within one order the opaque
// items first (grouped by mesh and material state, so that like items can be
// drawn together), then the transparent ones from back to front. Plain C++,
// main thread.
#include "scene3d/projection.h"
#include "scene3d/shape_mesh.h"

#include <vector>

namespace scene3d {

struct DrawItem {
  const Node* node;
  ShapeForm form;
  size_t meshHash;  // ShapeHash of form.mesh
  Mat4 world;  // node's world matrix × the form's scale: places the mesh
  const TALVENSceneMaterial* material;
  double opacity;  // the node's, multiplied down the tree
  double depth;    // distance in front of the camera
  bool transparent;
};

std::vector<DrawItem> drawList(const Node& top, const ViewProjection& camera);

// Whether two neighbouring items can share one instanced draw call.
bool drawTogether(const DrawItem& a, const DrawItem& b);

}  // namespace scene3d
