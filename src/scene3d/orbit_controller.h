#pragma once
// Orbit-turntable camera control on a camera node: a drag turns the camera
// about a target point (sideways about the vertical through the target, up
// and down over it, never past straight above or below), the wheel moves it
// nearer or farther, and a drag released while moving keeps turning and slows
// to a stop (inertia). Pointer positions in pixels, times on the scene clock.
// Main thread.
#include "scene3d/node.h"

#include <memory>

namespace scene3d {

class OrbitController {
 public:
  static constexpr double kRadiansPerPixel = 0.01;
  static constexpr double kZoomPerStep = 0.9;  // distance factor per wheel step towards the target
  static constexpr double kInertiaTime_s = 0.3;  // a released turn slows by 1/e in this time

  void setCamera(std::weak_ptr<Node> camera) { camera_ = std::move(camera); }
  TALVENVec3 target() const { return target_; }
  void setTarget(TALVENVec3 target) { target_ = target; }
  bool inertia = true;

  void beginDrag(double x, double y, double now);
  void drag(double x, double y, double now);
  void endDrag(double now);
  // Positive steps move nearer.
  void zoom(double steps);
  // Continues a released turn up to `now`; true while it still turns.
  bool advance(double now);
  // Ends a drag or a released turn at once; the camera stays where it is.
  void stop();

  // Turns the camera by these angles about the target.
  void orbit(double yaw_rad, double pitch_rad);

 private:
  std::weak_ptr<Node> camera_;
  TALVENVec3 target_;
  bool dragging_ = false;
  double lastX_ = 0, lastY_ = 0, lastTime_ = 0;
  double velocityX_ = 0, velocityY_ = 0;  // pixels per second
};

}  // namespace scene3d
