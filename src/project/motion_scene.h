#pragma once
// The 3D views as the motion driver reaches them: the balls of the main
// window's object scene, the space monitor, and the transactions that group a
// tick's changes. The 3D scene folder implements these and the composition
// root hands them over; the driver never sees a scene node itself. Positions
// are scene units (x right, y up, z front) as the views take them. Main thread.
#include "core/keyframe.h"

#include <string>

// One track's ball in the main window's scene.
class MotionObjectNode {
 public:
  virtual ~MotionObjectNode() = default;
  // The spread last applied to the ball (0 … 1).
  virtual float spread() const = 0;
  virtual void setSpread(float spread) = 0;
  // The spread halo: a uniform scale, and whether it shows.
  virtual void setHalo(float scale, bool shown) = 0;
  // One tick of the ball: position, and volume (0.001 or less hides it).
  virtual void update(TALVENPosition position, float volume) = 0;
  // Whether the ball shows as outside the room.
  virtual void setOutside(bool outside) = 0;
};

// The main window's object scene.
class MotionScene {
 public:
  virtual ~MotionScene() = default;
  // The track's ball, or null when the scene has none for the id.
  virtual MotionObjectNode* objectNode(const std::string& trackId) = 0;
};

// The space monitor's scene; its balls are keyed by mixer object key.
class MotionSpaceMonitor {
 public:
  virtual ~MotionSpaceMonitor() = default;
  // Whether the space monitor window is shown.
  virtual bool visible() const = 0;
  // Moves the ball (the monitor mirrors x itself).
  virtual void moveObject(const std::string& key, float x, float y, float z) = 0;
  // Pumps the ball by a linear level.
  virtual void setObjectLevel(const std::string& key, float level) = 0;
};

// The views' transactions: every change to either scene between begin and
// commit glides over the animation duration (0: takes effect at once).
class MotionTransactions {
 public:
  virtual ~MotionTransactions() = default;
  virtual void begin(double animation_s) = 0;
  virtual void commit() = 0;
};
