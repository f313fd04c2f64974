#pragma once
// A path node's hold and travel in seconds, shared by the path's timing and
// position code.
#include "project/path.h"

namespace pathtime {

inline double unitSeconds(const TALVENPathNode& node, double beat_s) { return node.unit == "beats" ? beat_s : 1.0; }
inline double holdSeconds(const TALVENPathNode& node, double beat_s) { return node.hold * unitSeconds(node, beat_s); }
inline double travelSeconds(const TALVENPathNode& node, double beat_s) {
  return node.travel * unitSeconds(node, beat_s);
}

}  // namespace pathtime
