#pragma once
// What the space monitor's view needs of a running pick of a room position:
// whether it runs, the position (model coordinates), moving it by a drag of the
// handle, and where the handle shows in the view. The move target of the motion
// folder is the one pick. Main thread.
#include "core/keyframe.h"

#include <QPointF>

class RigSpacePick {
 public:
  virtual ~RigSpacePick() = default;
  virtual bool active() const = 0;
  virtual TALVENPosition pos() const = 0;
  virtual void moveTo(TALVENPosition position) = 0;
  // The handle's point in the view, from its top-left corner.
  virtual void setScreen(QPointF screen) = 0;
};
