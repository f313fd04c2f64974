#pragma once
// The space monitor window's arithmetic: the turn of the listener in ear mode
// and the pace of its ticks. Main thread.
#include "core/keyframe.h"

#include <optional>

// The camera's turn about the vertical axis, atan2(x, z) of where it looks
// from, in single precision; 0 without a camera.
float cameraYawOf(const std::optional<TALVENPosition>& pointOfView);

// Paces ear mode's ticks. Every turn of the listener re-pans each stored
// object position, which with tens of thousands of positions costs most of a
// 50 ms tick; a tick is let through only when the last re-pan took at most
// half the time since it began, so ear mode never holds the main thread for
// more than half of it. Times in seconds of one clock.
class EarTickPacer {
 public:
  bool due(double now_s) const { return !ran_ || now_s - lastStart_s_ >= 2.0 * lastCost_s_; }
  void ran(double start_s, double end_s) {
    ran_ = true;
    lastStart_s_ = start_s;
    lastCost_s_ = end_s - start_s;
  }
  void reset() { ran_ = false; }

 private:
  bool ran_ = false;
  double lastStart_s_ = 0;
  double lastCost_s_ = 0;
};

// A relative yaw brought back by whole turns until it lies within
// ±3.1415925 (the float steps just below π and 2π are the bounds, so a value
// at π itself is turned once). A value that is not finite gives 0.
float wrapEarYaw(float yaw);
