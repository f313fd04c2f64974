/*
 * Builds live nodes by recursion, depth first: each call makes one node, copies its values over
 * and hangs the converted children under it in their order.
 */
#include "scene3d/import.h"

#include "scene3d/shape_mesh.h"
#include "scene3d/vec_math.h"

namespace scene3d {

std::shared_ptr<Node> importSceneNode(const TALVENSceneNode& tree) {
  auto node = Node::make(tree.name);
  if (tree.geometry) {
    node->setGeometry(std::make_shared<TALVENSceneGeometry>(*tree.geometry));
    if (tree.pivotAtBoundsCentre) {
      const Bounds bounds = boundsOf(tree.geometry->shape);
      // The box's midpoint: corners (0, 0, 0) and (2, 4, 6) give (1, 2, 3).
      node->setPivot((bounds.min + bounds.max) * 0.5);
    }
  }
  node->setPosition(tree.position);
  node->setEulerAngles(tree.eulerAngles);
  node->setScale(tree.scale);
  node->setOpacity(tree.opacity);
  node->setRenderingOrder(tree.renderingOrder);
  node->setHidden(tree.hidden);
  if (tree.billboard) node->constraint() = BillboardConstraint{};
  for (const TALVENSceneNode& child : tree.children) node->addChild(importSceneNode(child));
  return node;
}

}  // namespace scene3d
