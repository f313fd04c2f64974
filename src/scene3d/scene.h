#pragma once
// A scene: the root node of its tree and the background colour it is drawn
// on. The views move its actions forward once per frame. Main thread.
#include "scene3d/node.h"

namespace scene3d {

class Scene {
 public:
  Scene() : root_(Node::make()) {}

  const std::shared_ptr<Node>& root() const { return root_; }
  TALVENColor background{0, 0, 0, 1};  // sRGB

  // Runs every action in the tree up to scene-clock time `now`.
  void advanceActions(double now);
  // The sum of the ambient lights of the shown nodes (colour × intensity / 1000).
  TALVENVec3 ambientLight() const;

 private:
  std::shared_ptr<Node> root_;
};

}  // namespace scene3d
