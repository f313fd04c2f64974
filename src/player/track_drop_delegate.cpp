/*
 * Turns drag events on one row into changes of two shared marks and, on a drop, one move call.
 */
#include "player/track_drop_delegate.h"

void TrackDropDelegate::dropEntered() const { hover.set(target); }

void TrackDropDelegate::dropExited() const {
  if (hover.get() == target) hover.set(std::nullopt);
}

bool TrackDropDelegate::performDrop() const {
  if (const Mark from = current.get(); from && *from != target) move(*from, target);
  current.set(std::nullopt);
  hover.set(std::nullopt);
  return true;
}
