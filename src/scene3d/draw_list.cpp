/*
 * Walks the shown nodes once, turns each one with geometry into a draw item, and sorts the items
 * so that those able to share a draw call end up next to each other. The items point into the node
 * tree and its materials, so a list is valid only while those live unchanged.
 */
#include "scene3d/draw_list.h"

#include <algorithm>
#include <tuple>

namespace scene3d {

namespace {

// Static because draw items keep its address.
const TALVENSceneMaterial& defaultMaterial() {
  static const TALVENSceneMaterial white = [] {
    TALVENSceneMaterial m;
    m.diffuse = TALVENColor{1, 1, 1, 1};
    return m;
  }();
  return white;
}

// The state a draw call fixes for all its instances.
std::tuple<TALVENLighting, bool, TALVENFillMode, bool, bool, const std::string&> stateOf(const DrawItem& item) {
  const TALVENSceneMaterial& m = *item.material;
  return {m.lighting, m.doubleSided, m.fillMode, m.writesToDepthBuffer, m.clampToEdge, m.diffuseImage};
}

}  // namespace

std::vector<DrawItem> drawList(const Node& top, const ViewProjection& camera) {
  std::vector<DrawItem> items;
  forEachShown(top, camera.poseContext(), [&](const Node& node, const Mat4& world, double opacity) {
    const auto& geometry = node.geometry();
    if (!geometry) return;
    const TALVENSceneMaterial& material = geometry->materials.empty() ? defaultMaterial() : geometry->materials[0];
    ShapeForm form = formOf(geometry->shape);
    const Mat4 placed = world * scaling(form.scale);
    const double alpha = material.diffuse ? material.diffuse->a : 1.0;
    const bool textured = !material.diffuseImage.empty() || std::holds_alternative<TALVENTextShape>(form.mesh);
    // The camera looks down its negative z axis, so the sign flip makes depth grow with distance
    // in front of it.
    const double depth = -transformPoint(camera.view(), translationOf(world)).z;
    // Hashed before the form is moved into the item.
    const size_t meshHash = ShapeHash{}(form.mesh);
    items.push_back({&node, std::move(form), meshHash, placed, &material, opacity, depth, alpha * opacity < 1 || textured});
  });
  // Stable: equal items keep tree order.
  std::stable_sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
    if (a.node->renderingOrder() != b.node->renderingOrder()) return a.node->renderingOrder() < b.node->renderingOrder();
    if (a.transparent != b.transparent) return !a.transparent;
    if (a.transparent) return a.depth > b.depth;
    // The hash only serves to group meshes cheaply; its order has no meaning for the picture.
    if (a.meshHash != b.meshHash) return a.meshHash < b.meshHash;
    return stateOf(a) < stateOf(b);
  });
  return items;
}

bool drawTogether(const DrawItem& a, const DrawItem& b) {
  // Different meshes can share a hash, so the meshes themselves are compared too, last because
  // that is the costliest test.
  return a.transparent == b.transparent && a.node->renderingOrder() == b.node->renderingOrder() &&
         a.meshHash == b.meshHash && stateOf(a) == stateOf(b) && a.form.mesh == b.form.mesh;
}

}  // namespace scene3d
