/*
 * Moves a camera node about a target point from pointer, wheel and clock input. Each drag() turns
 * the camera and measures the pointer's speed; after endDrag(), repeated advance() calls use that
 * speed up, so all four timed calls need times from one clock. No angles are stored: orbit() reads
 * them back from the camera's position, so a camera placed elsewhere meanwhile is picked up from
 * there.
 */
#include "scene3d/orbit_controller.h"

#include "scene3d/vec_math.h"

#include <algorithm>
#include <numbers>

namespace scene3d {

namespace {
constexpr double kPoleMargin = 0.01;          // radians short of straight above or below
constexpr double kStillAfter_s = 0.1;         // a drag held still this long releases without a turn
constexpr double kStopSpeed = 5;              // pixels per second: a slower turn stops
constexpr double kMinDistance = 0.05;
}  // namespace

void OrbitController::orbit(double yaw_rad, double pitch_rad) {
  const auto camera = camera_.lock();
  if (!camera) return;
  const TALVENVec3 offset = camera->position() - target_;
  const double r = length(offset);
  if (r == 0) return;
  // Straight above or below, yaw has no meaning, so pitch stops at about 1.561 rad.
  const double limit = std::numbers::pi / 2 - kPoleMargin;
  const double yaw = std::atan2(offset.x, offset.z) + yaw_rad;
  // The inner clamp stops rounding from taking the ratio past 1, where asin gives NaN.
  const double pitch = std::clamp(std::asin(std::clamp(offset.y / r, -1.0, 1.0)) + pitch_rad, -limit, limit);
  camera->setPosition(target_ + TALVENVec3{std::cos(pitch) * std::sin(yaw), std::sin(pitch),
                                           std::cos(pitch) * std::cos(yaw)} * r);
  camera->lookAt(target_);
}

void OrbitController::beginDrag(double x, double y, double now) {
  dragging_ = true;
  lastX_ = x, lastY_ = y, lastTime_ = now;
  velocityX_ = velocityY_ = 0;
}

void OrbitController::drag(double x, double y, double now) {
  if (!dragging_) return;
  const double dx = x - lastX_, dy = y - lastY_, dt = now - lastTime_;
  // Dragging right turns the scene right: the camera goes left round the target.
  orbit(-dx * kRadiansPerPixel, dy * kRadiansPerPixel);
  // Two events with the same time keep the earlier speed instead of dividing by zero.
  if (dt > 0) velocityX_ = dx / dt, velocityY_ = dy / dt;
  lastX_ = x, lastY_ = y, lastTime_ = now;
}

void OrbitController::endDrag(double now) {
  if (!dragging_) return;
  dragging_ = false;
  // lastTime_ still holds the last move here, so it must be compared before the next line
  // overwrites it.
  if (!inertia || now - lastTime_ > kStillAfter_s) velocityX_ = velocityY_ = 0;
  lastTime_ = now;
}

void OrbitController::stop() {
  dragging_ = false;
  velocityX_ = velocityY_ = 0;
}

void OrbitController::zoom(double steps) {
  const auto camera = camera_.lock();
  if (!camera) return;
  const TALVENVec3 offset = camera->position() - target_;
  const double r = length(offset);
  if (r == 0) return;
  camera->setPosition(target_ + offset * (std::max(r * std::pow(kZoomPerStep, steps), kMinDistance) / r));
}

bool OrbitController::advance(double now) {
  if (dragging_ || (velocityX_ == 0 && velocityY_ == 0)) return false;
  const double dt = now - lastTime_;
  lastTime_ = now;
  if (dt <= 0) return true;
  // The turn over dt of a speed decaying as exp(−t/τ).
  const double decay = std::exp(-dt / kInertiaTime_s), travelled = kInertiaTime_s * (1 - decay);
  // At 600 pixels per second and dt 0.1 s, decay is 0.717 and travelled 0.085 s: 51 pixels, or
  // 0.51 rad.
  orbit(-velocityX_ * travelled * kRadiansPerPixel, velocityY_ * travelled * kRadiansPerPixel);
  velocityX_ *= decay, velocityY_ *= decay;
  if (std::hypot(velocityX_, velocityY_) < kStopSpeed) velocityX_ = velocityY_ = 0;
  return velocityX_ != 0 || velocityY_ != 0;
}

}  // namespace scene3d
