#pragma once
// Looking through a camera node into a viewport: projecting scene points to
// the window and back, and picking the nodes under a window point. Window
// coordinates have their origin at the viewport's bottom left with y up, and
// depth 0 at the near plane and 1 at the far plane (views turn Qt's top-left
// points over first). Main thread.
#include "scene3d/pose.h"

#include <memory>
#include <vector>

namespace scene3d {

struct Viewport {
  double x = 0, y = 0, width = 1, height = 1;
};

class ViewProjection {
 public:
  // The camera of `pointOfView` (a default camera when it has none) at `now`.
  ViewProjection(const Node& pointOfView, Viewport viewport, double now);

  TALVENVec3 project(TALVENVec3 scenePoint) const;
  TALVENVec3 unproject(TALVENVec3 windowPoint) const;

  const Mat4& view() const { return view_; }
  const Mat4& projection() const { return projection_; }
  const Camera& camera() const { return camera_; }
  const PoseContext& poseContext() const { return context_; }

 private:
  Camera camera_;
  Viewport viewport_;
  PoseContext context_;
  Mat4 cameraWorld_, view_, projection_, inverseViewProjection_;
};

struct Hit {
  std::shared_ptr<Node> node;
  TALVENVec3 scenePoint;
  double distance;  // from the ray's start on the near plane
};

// Every node under window point (x, y) whose geometry the ray meets, nearest
// first; hidden subtrees and nodes faded to opacity 0 are skipped, lines are
// never hit.
std::vector<Hit> hitTest(Node& top, const ViewProjection& camera, double x, double y);

}  // namespace scene3d
